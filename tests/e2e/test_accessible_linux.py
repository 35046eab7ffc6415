"""What a screen reader sees of the main window on Linux, through AT-SPI: the
drawn tab strip is a page-tab list with one page tab per game tab, named by
its caption, the selected one marked; a tab's actions select and close it;
the skinned buttons are push buttons named by what they do, the title frame
a title bar named by its caption."""
import unittest

from brekmoor_e2e import LINUX_CLIENT, wait_for
from main_window_e2e import AnimationTabs

import pyatspi  # python3-pyatspi (tools/setup.sh)


def walk(node, depth=0):
    """The accessible and everything under it (bounded: a page's own tree
    can be deep, the window's parts lie near the top)."""
    yield node
    if depth >= 12:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class ScreenReaderView(AnimationTabs, unittest.TestCase):
    """Every game page is the animation page, each tab named by its tag."""

    def setUp(self):
        # The client talks to the accessibility bus whatever the caller's environment says.
        self.start_animation_tabs("brek-a11y-e2e-", NO_AT_BRIDGE=None)

    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.client.proc.pid:
                return app
        return None

    def tab_list(self):
        app = self.application()
        if app is None:
            return None
        for node in walk(app):
            if node.getRole() == pyatspi.ROLE_PAGE_TAB_LIST:
                return node
        return None

    def tabs(self):
        """(name, selected) of each page tab, in the strip's order."""
        strip = self.tab_list()
        if strip is None:
            return None
        seen = []
        for i in range(strip.childCount):
            tab = strip.getChildAtIndex(i)
            seen.append((tab.getRole(), tab.name,
                         tab.getState().contains(pyatspi.STATE_SELECTED)))
        return seen

    def names(self):
        return [(name, selected) for role, name, selected in (self.tabs() or [])]

    def captions_are(self, tags, selected):
        want = [(tag, i == selected) for i, tag in enumerate(tags)]
        got = [(next((t for t in tags if t in name), name), sel) for name, sel in self.names()]
        return got == want

    def test_the_tabs_are_page_tabs_named_by_their_captions_and_their_actions_select_and_close(self):
        self.open_animation_tab("second")
        self.open_animation_tab("third")
        tags = ["first", "second", "third"]
        self.assertTrue(wait_for(lambda: self.captions_are(tags, 2), timeout=20),
                        f"the strip as a screen reader sees it: {self.tabs()}")
        self.assertEqual({role for role, _, _ in self.tabs()}, {pyatspi.ROLE_PAGE_TAB})
        strip = self.tab_list()
        self.assertEqual(strip.querySelection().nSelectedChildren, 1)

        # The first tab's "click" selects it, as a press on it does.
        first = strip.getChildAtIndex(0).queryAction()
        names = [first.getName(i) for i in range(first.nActions)]
        self.assertEqual(names, ["click", "close"])
        first.doAction(0)
        self.assertTrue(wait_for(lambda: self.captions_are(tags, 0), timeout=10), f"{self.tabs()}")

        # The second tab's "close" closes it; the list follows.
        self.tab_list().getChildAtIndex(1).queryAction().doAction(1)
        self.assertTrue(wait_for(lambda: self.captions_are(["first", "third"], 0), timeout=10),
                        f"{self.tabs()}")
        # And the selection by the list's own interface.
        self.tab_list().querySelection().selectChild(1)
        self.assertTrue(wait_for(lambda: self.captions_are(["first", "third"], 1), timeout=10),
                        f"{self.tabs()}")


    def push_buttons(self):
        app = self.application()
        if app is None:
            return {}
        return {node.name: node for node in walk(app) if node.getRole() == pyatspi.ROLE_PUSH_BUTTON}

    def test_the_buttons_are_named_push_buttons_whose_press_works_and_the_title_frame_is_named(self):
        wanted = {"最小化", "还原", "关闭", "菜单", "登录其他帐号", "游戏官网"}
        self.assertTrue(wait_for(lambda: wanted <= set(self.push_buttons()), timeout=20),
                        f"push buttons: {sorted(self.push_buttons())}")
        app = self.application()
        titles = [node.name for node in walk(app) if node.getRole() == pyatspi.ROLE_TITLE_BAR]
        self.assertEqual(titles, ["Brekmoor"], "the title frame, named by its caption")
        maximised = self.geometry()
        restore = self.push_buttons()["还原"].queryAction()
        self.assertEqual([restore.getName(i) for i in range(restore.nActions)], ["press"])
        restore.doAction(0)
        self.assertTrue(wait_for(lambda: "最大化" in self.push_buttons(), timeout=10),
                        "restored, the button maximises next")
        self.assertTrue(wait_for(lambda: self.geometry()[2:] != maximised[2:], timeout=10),
                        f"the window is restored: {self.geometry()} (was {maximised})")

if __name__ == "__main__":
    unittest.main()
