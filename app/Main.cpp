/*
 * Builds the editor's main window from the control description list and runs the application
 * around it. The constructor creates each described control in list order, finding its parent by
 * name among the controls already made. It then links labels to their focus controls and binds the
 * named member pointers, value-row controls and spell check boxes through Named, which throws a
 * logic_error for any missing or mistyped name. Event handlers, shortcuts and the idle and close
 * hooks are attached last. RunEditor creates the application, then the form, then the optional
 * start load, in that order.
 */
#include "app/Main.h"

#include "app/arguments.h"
#include "app/form_description.h"
#include "ui/application.h"

#include <stdexcept>

// RunEditor hands this to CreateForm and sets it back to null once the run ends.
TMainForm* MainForm = nullptr;

template <class T>
T* TMainForm::Named(const std::string& name) {
    // dynamic_cast turns both a null result and a control of another class into null, so the one
    // message covers a misspelt name and a wrong type.
    T* control = dynamic_cast<T*>(FindComponent(name));
    if (!control) throw std::logic_error("the form has no control " + name);
    return control;
}

namespace {

// Creates one control of the described kind under parent and applies only the settings that kind
// uses. The caller then sets bounds, tab order, enabled state, accessible name and font, which
// every kind shares.
TControl* MakeControl(TForm& form, const ControlDesc& d, TWinControl* parent) {
    switch (d.kind) {
        case ControlKind::PageControl: return form.Make<TPageControl>(d.name, parent);
        case ControlKind::TabSheet: {
            auto* sheet = form.Make<TTabSheet>(d.name, parent);
            sheet->SetCaption(d.text);
            sheet->SetTabVisible(d.tabVisible);
            return sheet;
        }
        case ControlKind::GroupBox: {
            auto* group = form.Make<TGroupBox>(d.name, parent);
            group->SetCaption(d.text);
            return group;
        }
        case ControlKind::Label: {
            auto* label = form.Make<TLabel>(d.name, parent);
            label->SetCaption(d.text);
            return label;
        }
        case ControlKind::Edit: {
            auto* edit = form.Make<TEdit>(d.name, parent);
            edit->SetMaxLength(d.maxLength);
            edit->SetText(d.text);
            return edit;
        }
        case ControlKind::Button: {
            auto* button = form.Make<TButton>(d.name, parent);
            button->SetCaption(d.text);
            return button;
        }
        case ControlKind::ComboBox: {
            auto* list = form.Make<TComboBox>(d.name, parent);
            list->SetItems(d.items);
            // A list described without items, like the character list, shows 8 rows when dropped;
            // one with items, like the skill list, shows 20.
            list->SetDropDownCount(d.items.empty() ? 8 : 20);
            return list;
        }
        case ControlKind::RadioGroup: {
            auto* group = form.Make<TRadioGroup>(d.name, parent);
            group->SetItems(d.items);
            group->SetColumns(d.columns);
            return group;
        }
        case ControlKind::CheckBox: return form.Make<TCheckBox>(d.name, parent);
    }
    // Reached only for a kind value outside the listed cases, since every case returns.
    throw std::logic_error("unknown control kind");
}

}  // namespace

TMainForm::TMainForm() : TForm("MainForm") {
    SetCaption(MainFormCaption);
    SetClientWidth(MainFormClientWidth);
    SetClientHeight(MainFormClientHeight);
    SetFont(FontFor(TextStyle::Window));
    for (const ControlDesc& d : MainFormDescription()) {
        // An empty parent means the form itself. Otherwise the parent must already exist, so the
        // description must list each container before its contents, as PageControl1 comes before
        // MainTabSheet.
        TWinControl* parent = d.parent.empty() ? this : dynamic_cast<TWinControl*>(FindComponent(d.parent));
        if (!parent) throw std::logic_error("no container " + d.parent + " for " + d.name);
        TControl* c = MakeControl(*this, d, parent);
        c->SetBounds(d.left, d.top, d.width, d.height);
        c->SetTabOrder(d.tabOrder);
        c->SetEnabled(d.enabled);
        c->SetAccessibleName(d.accessibleName);
        // Inherit sets no font here; every other style gets its own from FontFor.
        if (d.style != TextStyle::Inherit) c->SetFont(FontFor(d.style));
    }

    // A list says what it is for through the label above it.
    for (const ControlDesc& d : MainFormDescription())
        if (!d.focusControl.empty()) Named<TLabel>(d.name)->SetFocusControl(Named<TControl>(d.focusControl));

// Expands once per (class, name) pair of the list in Main.h into an assignment through Named, so
// construction fails if any listed control is absent.
#define ZARNOK_BIND_CONTROL(Class, Name) Name = Named<Class>(#Name);
    ZARNOK_MAIN_FORM_CONTROLS(ZARNOK_BIND_CONTROL)
#undef ZARNOK_BIND_CONTROL
    PageControl1->SetActivePage(MainTabSheet);

    // The old-value label is bound only when the row names one. The input is bound as an edit or
    // as a radio group by the row's kind, and the other pointer stays null.
    for (size_t i = 0; i < ValueRowCount; ++i) {
        const ValueRow& row = ValueRows[i];
        RowControls& bound = ValueControls[i];
        if (row.old.name) bound.old = Named<TLabel>(row.old.name);
        if (row.kind == ValueKind::Figure)
            bound.group = Named<TRadioGroup>(row.input.name);
        else
            bound.edit = Named<TEdit>(row.input.name);
    }
    // Row r has SpellRowLength(r) boxes, named boxPrefix1 upward and stored from index 0. Slots
    // past that length keep their null initial value.
    for (size_t r = 0; r < SpellCheckBoxes.size(); ++r)
        for (int k = 1; k <= SpellRowLength(static_cast<int>(r)); ++k)
            SpellCheckBoxes[r][static_cast<size_t>(k - 1)] =
                Named<TCheckBox>(SpellRows[r].boxPrefix + std::to_string(k));

    // The first LOAD reads into memory made while the window waited for it.
    OnIdle = [](TObject*) { KeepRegionBlock(); };
    // Each lambda captures this, so the handlers act on this form's state.
    MainButton1->OnClick = [this](TObject* sender) { MainButton1Click(sender); };
    MainButton3->OnClick = [this](TObject* sender) { MainButton3Click(sender); };
    // Saving as documents are saved, from whichever page is shown.
    AddShortCut(ShortCut('S', scCtrl), *MainButton3);
    MainNPCComboBox->OnChange = [this](TObject* sender) { MainNPCComboBoxChange(sender); };
    SkillComboBox->OnChange = [this](TObject* sender) { SkillComboBoxChange(sender); };
    SkillRadioGroup->OnExit = [this](TObject* sender) { SkillRadioGroupExit(sender); };
    SkillEdit->OnExit = [this](TObject* sender) { SkillEditExit(sender); };
    // One history over the whole savegame, on the keyboard's keys.
    RecordSteps();
    // Closing asks nothing: what is not saved is kept, flushed.
    OnClose = [this](TObject*) { KeepEdits(true); };
    AddShortCut(ShortCut('Z', scCtrl), [this](TObject* sender) { UndoClick(sender); });
    AddShortCut(ShortCut('Y', scCtrl), [this](TObject* sender) { RedoClick(sender); });
    AddShortCut(ShortCut('Z', scCtrl | scShift), [this](TObject* sender) { RedoClick(sender); });
#ifdef _WIN32
    // Alt+Backspace is a second undo key on Windows only.
    AddShortCut(ShortCut(vkBack, scAlt), [this](TObject* sender) { UndoClick(sender); });
#endif
}

// With no file named, nothing happens and the window waits for LOAD. Otherwise the file becomes
// the working file first, so the load reads it and its messages name it.
void StartWith(TMainForm& form, const std::string& file) {
    if (file.empty()) return;
    UseWorkingFile(form, file);
    form.LoadAtStart();
}

int RunEditor(TBackend& backend, const std::string& file) {
    // The roster exists before anything else: it has static storage.
    IgnoreFileSizeSignal();
    // Application points at this stack object only while RunEditor runs; both globals are cleared
    // before returning.
    TApplication application(backend);
    Application = &application;
    try {
        Application->Initialize();
        Application->CreateForm(MainForm);
        StartWith(*MainForm, file);
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    MainForm = nullptr;
    Application = nullptr;
    return 0;
}
