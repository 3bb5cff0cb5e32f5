"""Drives the two windows through the AT-SPI bus with pyatspi.

The evaluator: its top level is a frame, Evaluate is pressed through its
Press action and the result is read through the Text interface. The
calculator: MS and MC are pressed and the memory indicator's name says
whether the memory holds a value, with a name-change event each time. In
both windows every button is named by its caption (as the window's .ui file
writes it) and described by what it does.

    atspi_test.py EVAL CALCULATOR EVAL_UI CALCULATOR_UI
"""

import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

import pyatspi
from gi.repository import GLib

failures = []


def check(condition, message):
    print(("ok   " if condition else "FAIL ") + message)
    if not condition:
        failures.append(message)


def pump_events(seconds=0.0):
    """Lets pyatspi deliver the events that have arrived."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.05)


def wait_for(find, what, seconds=15.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found is not None:
            return found
        pump_events(0.1)
    raise RuntimeError("no " + what + " on the accessibility bus")


def application_of(process):
    def find():
        for application in pyatspi.Registry.getDesktop(0):
            if application is not None and application.get_process_id() == process.pid:
                if application.childCount > 0:
                    return application
        return None

    return wait_for(find, "application of process %d" % process.pid)


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def by_role(node, role):
    return [found for found in descendants(node) if found.getRole() == role]


def press(button):
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check("Press" in names, "'%s' offers the Press action (%s)" % (button.name, names))
    action.doAction(names.index("Press"))
    pump_events(0.3)


def captions(ui_file):
    tree = ElementTree.parse(ui_file)
    found = []
    for widget in tree.iter("widget"):
        if widget.get("class") != "QPushButton":
            continue
        text = widget.find("./property[@name='text']/string")
        found.append(text.text if text is not None else "")
    return sorted(found)


def check_buttons(window, ui_file, program):
    buttons = by_role(window, pyatspi.ROLE_PUSH_BUTTON)
    names = sorted(button.name for button in buttons)
    wanted = captions(ui_file)
    check(names == wanted, "%s: the buttons' names are their captions %s (bus: %s)"
          % (program, wanted, names))
    for button in buttons:
        check(bool(button.description) and button.description != button.name,
              "%s: button '%s' is described: '%s'" % (program, button.name, button.description))


def start(program):
    process = subprocess.Popen([program])
    return process, application_of(process)


def evaluator(program, ui_file):
    process, application = start(program)
    try:
        frame = application[0]
        check(frame.getRole() == pyatspi.ROLE_FRAME,
              "eval: top level '%s' has the role %s" % (frame.name, frame.getRoleName()))
        check_buttons(frame, ui_file, "eval")
        evaluate = [b for b in by_role(frame, pyatspi.ROLE_PUSH_BUTTON) if b.name == "Evaluate"][0]
        fields = {f.name: f for f in by_role(frame, pyatspi.ROLE_TEXT)}
        check(set(fields) == {"Expression", "Result"}, "eval: fields %s" % sorted(fields))
        press(evaluate)
        text = fields["Result"].queryText()
        shown = wait_for(lambda: text.getText(0, -1) or None, "result text")
        check(shown == "10.5", "eval: Evaluate pressed on the bus, the result reads '%s'" % shown)
    finally:
        process.terminate()
        process.wait()


def calculator(program, ui_file):
    process, application = start(program)
    try:
        frame = application[0]
        check(frame.getRole() == pyatspi.ROLE_FRAME,
              "calculator: top level '%s' has the role %s" % (frame.name, frame.getRoleName()))
        check_buttons(frame, ui_file, "calculator")
        buttons = {b.name: b for b in by_role(frame, pyatspi.ROLE_PUSH_BUTTON)}
        indicators = [label for label in by_role(frame, pyatspi.ROLE_LABEL)
                      if label.name.startswith("Memory")]
        check(len(indicators) == 1, "calculator: one memory indicator")
        indicator = indicators[0]
        check(indicator.name == "Memory: empty", "calculator: at start '%s'" % indicator.name)

        announced = []

        def on_name_change(event):
            if event.source == indicator:
                announced.append(event.source.name)

        pyatspi.Registry.registerEventListener(on_name_change,
                                               "object:property-change:accessible-name")
        try:
            press(buttons["5"])
            for button, wanted in (("MS", "Memory: holds a value"), ("MC", "Memory: empty")):
                del announced[:]
                press(buttons[button])
                pump_events(0.5)
                check(indicator.name == wanted,
                      "calculator: after %s the indicator reads '%s'" % (button, indicator.name))
                check(wanted in announced,
                      "calculator: after %s a name change was announced %s" % (button, announced))
        finally:
            pyatspi.Registry.deregisterEventListener(on_name_change,
                                                     "object:property-change:accessible-name")
    finally:
        process.terminate()
        process.wait()


def main():
    eval_program, calculator_program, eval_ui, calculator_ui = sys.argv[1:5]
    evaluator(eval_program, eval_ui)
    calculator(calculator_program, calculator_ui)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
