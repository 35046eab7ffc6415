"""The updater end to end on the Windows build, under Wine and Xvfb: from a
client of version 1.0.0 installed in a folder of the test's own to the
1.0.1 release served by the devserver, and its faults (the cases shared
with Linux are in updater_e2e.UpdaterCase). The programs' event-log lines
are collected in the test's log file."""
import os
import unittest

from brekmoor_e2e import WIN32_CLIENT, wine_argv
from updater_e2e import UpdaterCase, WineTempFolder

WIN32_UPDATER = WIN32_CLIENT.parent / "Update.exe"


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


@unittest.skipUnless(WIN32_CLIENT.exists() and WIN32_UPDATER.exists(), "Windows build missing")
class WindowsUpdater(WineTempFolder, UpdaterCase, unittest.TestCase):
    platform = "windows"
    client_file = WIN32_CLIENT
    client_name = "Brekmoor.exe"
    client_files = ["Brekmoor.exe"]
    updater_file = WIN32_UPDATER
    killable_file = WIN32_CLIENT.parent / "UpdateKillable.exe"
    updater_name = "Update.exe"
    root_names = ["client.log", "install"]
    yes_key = "y"
    no_key = "n"

    def kill_steps(self, steps):
        # Under Wine a few: the journal put in place, each replacement, the
        # first old copy removed after them.
        chosen = [s for s in steps if s[1] == "Replace"]
        if not chosen:
            return steps
        first, last = int(chosen[0][0]), int(chosen[-1][0])
        return sorted([s for s in steps if int(s[0]) in (first - 1, last + 1)] + chosen, key=lambda s: int(s[0]))

    def platform_env(self):
        return dict(os.environ, BREKMOOR_EVENT_LOG=windows_path(self.log))

    def client_argv(self):
        return wine_argv(self.install / "Brekmoor.exe")

    def updater_argv(self, updater, command_line):
        return wine_argv(updater, *([] if command_line is None else [command_line]))

    def command_line(self):
        folder = windows_path(self.install)
        return "%s|%s\\Brekmoor.exe" % (folder, folder)

    def is_installed_client(self, argv):
        text = " ".join(argv).replace("/", "\\").lower()
        return (windows_path(self.install) + "\\Brekmoor.exe").lower() in text or \
            (str(self.install).replace("/", "\\") + "\\Brekmoor.exe").lower() in text


if __name__ == "__main__":
    unittest.main()
