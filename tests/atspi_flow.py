#!/usr/bin/env python3
"""The Linux editor read through AT-SPI, as a screen reader reads it.

Usage: atspi_flow.py EDITOR MAKE_SAVEGAME

Run on a display with the accessibility bus up (scripts/atspi-test.sh).
Exit 0: every check held; 1: a check failed; 77: the bus or the editor's
bridge could not be reached, said on stderr.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77

try:
    import pyatspi
except ImportError as e:  # the system's binding, installed by the test command
    print(f"SKIP: no pyatspi ({e})", file=sys.stderr)
    sys.exit(SKIP)

failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def wait_for(find, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        try:
            found = find()
        except Exception:  # the tree is still being built: ask again
            found = None
        if found:
            return found
        time.sleep(0.2)
    return None


def descendants(node):
    stack = [node]
    while stack:
        n = stack.pop()
        yield n
        try:
            stack.extend(c for c in n if c is not None)
        except Exception:
            pass


def editor_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def gone(node):
    try:
        return not showing(node)
    except Exception:  # the box and its window are no more
        return True


def labelled_by(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def combo_labelled(app, caption):
    for n in descendants(app):
        if n.getRole() == pyatspi.ROLE_COMBO_BOX and caption in labelled_by(n):
            return n
    return None


def list_items(combo):
    for child in combo:
        if child is not None and child.getRole() == pyatspi.ROLE_LIST:
            return [item.name for item in child]
    return []


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click"):
            action.doAction(i)
            return
    action.doAction(0)


def key(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    time.sleep(0.3)


def click(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, "b1c")
    time.sleep(0.5)


def choose_next(combo):
    """Opens the list with the mouse and takes the next item with the keys."""
    click(combo)
    key(XK_DOWN)
    key(XK_RETURN)


XK_DOWN = 0xFF54
XK_RETURN = 0xFF0D


def answer_box(app, button="OK"):
    """Presses `button` in the message box that is up, and says what it said."""
    box = wait_for(lambda: next((n for n in descendants(app) if n.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)
                                 and showing(n)), None), 10)
    if not box:
        return None
    text = " ".join(n.name for n in descendants(box) if n.getRole() == pyatspi.ROLE_LABEL and n.name)
    ok = next((n for n in descendants(box) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name.replace("&", "") == button),
              None)
    if ok:
        press(ok)
    else:
        key(XK_RETURN)
    # Gone before the next box is looked for.
    wait_for(lambda: gone(box), 5)
    return text


def kept_edits(work):
    folder = os.path.join(work, "backups")
    if not os.path.isdir(folder):
        return []
    return sorted(os.path.join(folder, f) for f in os.listdir(folder)
                  if f.startswith("editme-unsaved-") and f.endswith(".dod.json"))


def tick_a_spell(app):
    """Ticks or clears the first spell box showing; True when it changed."""
    box = wait_for(lambda: next((n for n in descendants(app) if n.getRole() == pyatspi.ROLE_CHECK_BOX and showing(n)),
                                None), 5)
    if not box:
        return False
    was = box.getState().contains(pyatspi.STATE_CHECKED)
    press(box)
    return wait_for(lambda: box.getState().contains(pyatspi.STATE_CHECKED) != was or None, 5) is not None


def load_and_offer(editor, work, env, answer):
    """Starts the editor, presses LOAD and answers the offer of kept edits;
    the process and what the offer said (None without one)."""
    proc = subprocess.Popen([editor], cwd=work, env=env)
    app = wait_for(lambda: editor_app(proc.pid))
    load = app and wait_for(lambda: next((n for n in descendants(app) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON
                                          and n.name == "LOAD MY SAVEGAME!" and showing(n)), None))
    if not load:
        return proc, app, None
    press(load)
    answer_box(app)
    return proc, app, answer_box(app, answer)


def end(proc, how):
    proc.send_signal(how)
    try:
        return proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        return None


def main():
    editor, make_savegame = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    try:
        pyatspi.Registry.getDesktop(0).childCount
    except Exception as e:
        print(f"SKIP: the accessibility registry does not answer ({e})", file=sys.stderr)
        return SKIP
    work = tempfile.mkdtemp(prefix="zarnok-atspi-")
    subprocess.run([make_savegame, "--seed", "21", os.path.join(work, "editme.dod")], check=True,
                   stdout=subprocess.DEVNULL)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    proc = subprocess.Popen([editor], cwd=work, env=env)
    try:
        app = wait_for(lambda: editor_app(proc.pid))
        if not app:
            print("SKIP: the editor did not appear on the accessibility bus", file=sys.stderr)
            return SKIP
        load = wait_for(lambda: next((n for n in descendants(app) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON
                                      and n.name == "LOAD MY SAVEGAME!" and showing(n)), None))
        check(load is not None, "the window shows LOAD MY SAVEGAME!")
        if not load:
            return 1

        # Before a load: the pages beyond the first are nowhere to be seen.
        tabs = {n.name: showing(n) for n in descendants(app) if n.getRole() == pyatspi.ROLE_PAGE_TAB}
        check(tabs.get("Main Editing Page") is True, f"the main page's tab is showing ({tabs})")
        for page in ("Basic Character Stats", "Skills and Spells"):
            check(not tabs.get(page, False), f"before a load, '{page}' is not showing")

        press(load)
        said = answer_box(app)
        check(said is not None and "File opened" in said, f"LOAD says File opened ({said!r})")

        character_caption = "Select the character you wish to edit below:"
        characters = wait_for(lambda: combo_labelled(app, character_caption))
        check(characters is not None, "the character list is labelled by its caption")
        if not characters:
            return 1
        names = wait_for(lambda: list_items(characters))
        check(len(names) == 36, f"the character list holds 36 names ({len(names)})")
        check(characters.name == names[0], f"after the load the list is named by the first character "
                                           f"({characters.name!r}, {names[0]!r})")

        # A click on the shown tab brings the window up, as a user's would:
        # keys then go to the widget with focus.
        main_tab = next(n for n in descendants(app) if n.getRole() == pyatspi.ROLE_PAGE_TAB and n.name == "Main Editing Page")
        click(main_tab)
        choose_next(characters)
        wait_for(lambda: characters.name == names[1], 5)
        check(characters.name == names[1], f"after choosing another character, its name ({characters.name!r})")

        skills_tab = next(n for n in descendants(app) if n.getRole() == pyatspi.ROLE_PAGE_TAB and n.name == "Skills and Spells")
        check(showing(skills_tab), "after a load the skills page's tab is showing")
        press(skills_tab)
        skills = wait_for(lambda: combo_labelled(app, "Skill Name:"))
        check(skills is not None, "the skill list is labelled by 'Skill Name:'")
        if skills:
            check(skills.name == "Staff", f"the skill list is named by its first skill ({skills.name!r})")
            wait_for(lambda: showing(skills), 5)
            choose_next(skills)
            wait_for(lambda: skills.name == "Sword", 5)
            check(skills.name == "Sword", f"after choosing another skill, its name ({skills.name!r})")

        # An edit not saved, then the end of the session (SIGTERM): the
        # editor closes as its close box would, keeping the edit.
        savegame = os.path.join(work, "editme.dod")
        with open(savegame, "rb") as f:
            before = f.read()
        first_spell = next((n for n in descendants(app) if n.getRole() == pyatspi.ROLE_CHECK_BOX and showing(n)), None)
        spell_was = first_spell is not None and first_spell.getState().contains(pyatspi.STATE_CHECKED)
        check(tick_a_spell(app), "a spell box ticked on the skills page")
        status = end(proc, signal.SIGTERM)
        check(status == 0, f"SIGTERM closes the editor as its close box does (exit status {status})")
    finally:
        if proc.poll() is None:
            end(proc, signal.SIGKILL)
    kept = kept_edits(work)
    check(len(kept) == 1, f"the edit is kept in backups/ ({kept})")
    with open(savegame, "rb") as f:
        check(f.read() == before, "the savegame itself is untouched")

    # The next run offers it; Yes puts it back, and a kill after another
    # step (no close at all) loses neither.
    proc, app, said = load_and_offer(editor, work, env, "Yes")
    try:
        check(said is not None and "(1 value," in said and "Put them back?" in said,
              f"the next LOAD offers the kept edit ({said!r})")
        # Shown where it is: its page, its box as it was kept.
        spell = app and wait_for(lambda: next((n for n in descendants(app) if n.getRole() == pyatspi.ROLE_CHECK_BOX
                                               and showing(n)), None), 5)
        check(spell is not None and spell.getState().contains(pyatspi.STATE_CHECKED) != spell_was,
              "the value put back is shown on its page")
        if spell:
            boxes = [n for n in descendants(app) if n.getRole() == pyatspi.ROLE_CHECK_BOX and showing(n)]
            if len(boxes) > 1:
                press(boxes[1])
                time.sleep(0.5)
        end(proc, signal.SIGKILL)
    finally:
        if proc.poll() is None:
            end(proc, signal.SIGKILL)
    proc, app, said = load_and_offer(editor, work, env, "No")
    try:
        check(said is not None and "(2 values," in said, f"after a kill both steps are offered ({said!r})")
    finally:
        end(proc, signal.SIGTERM)
    check(kept_edits(work) == [] and any(f.endswith("-declined.json") for f in os.listdir(os.path.join(work, "backups"))),
          "No declines them: renamed, not offered again")
    if failures:
        print(f"{len(failures)} check(s) failed", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
