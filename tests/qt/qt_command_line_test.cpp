// What Qt makes of the command line the editor hands it, on a real
// QApplication: Qt's options act, a file named like one does not.
#include "app/arguments.h"
#include "ui/qt/qt_backend.h"

#include <QApplication>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(QtCommandLine, QtActsOnItsOptionsAndNeverOnWhatFollowsTheDashDash) {
    struct Case {
        std::vector<std::string> args;
        std::string file;
        bool rightToLeft;
    };
    const Case cases[] = {
        {{"--", "-reverse"}, "-reverse", false},
        {{"-reverse", "party.dod"}, "party.dod", true},
        {{"party.dod", "-reverse"}, "party.dod", true},
        {{"-reverse", "--", "-reverse"}, "-reverse", true},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const EditorArguments args = ParseEditorArguments(c.args, true);
        ASSERT_EQ(args.action, EditorArguments::Action::Run);
        EXPECT_EQ(args.file, c.file);
        // As the editor's main() starts Qt.
        ToolkitCommandLine toolkit("zarnok-editor", args);
        QtBackend backend(toolkit.Count(), toolkit.Values());
        EXPECT_EQ(QApplication::layoutDirection() == Qt::RightToLeft, c.rightToLeft);
        EXPECT_EQ(QApplication::arguments(), QStringList{QStringLiteral("zarnok-editor")}) << "Qt took its options out";
    }
}

}  // namespace
