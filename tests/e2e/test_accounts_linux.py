"""Two accounts side by side on Linux: the other-account login and the tab it
opens keep cookies of their own, so logging a second account in leaves the
first one logged in; refreshing keeps each tab's account; once the second
account's tab is closed, a new other-account login starts signed out."""
import unittest

from brekmoor_e2e import LINUX_CLIENT, pixel, wait_for
from main_window_e2e import ACCOUNTS, TAB_CLOSE, TAB_MIDDLE, AccountSessions, MainWindowSession, grab


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class LinuxAccounts(AccountSessions, MainWindowSession):

    def other_account(self, account):
        x, y, w, _ = self.geometry()
        self.click_at(x + (w * 15 - 4850) // 15 + 50, y + 10)  # the other-account button
        self.log_in(account)

    def test_a_second_account_leaves_the_first_logged_in_until_its_tab_closes(self):
        aldric, brenna = "/game/?account=aldric", "/game/?account=brenna"
        self.assertEqual([self.session_cookie(e) for e in self.requests(aldric)], [None])
        self.other_account(ACCOUNTS[1])
        # The second login's pages came without the first account's session.
        logins = self.requests("/micro/")
        self.assertEqual(len(logins), 2, logins)
        self.assertIsNone(self.session_cookie(logins[1]), logins[1])
        self.assertEqual([self.session_cookie(e) for e in self.requests(brenna)], [None])

        # Each tab's page comes back with its own account.
        self.assertEqual(self.session_cookie(self.refresh_tab(0, aldric)), "aldric")
        self.assertEqual(self.session_cookie(self.refresh_tab(1, brenna)), "brenna")
        self.assertEqual(self.session_cookie(self.refresh_tab(0, aldric)), "aldric")

        # The second account's only tab closes: its space goes; the next
        # other-account login starts signed out, and the first account stays.
        self.click_window(TAB_CLOSE[1])

        # The tab is gone once the strip shows its bare background there (as
        # it does right of the tabs).
        def closed():
            shot = grab(self.tmp, "closed.png")
            x, y, _, _ = self.geometry()
            return self.tab_pixel(1, shot) == pixel(shot, x + 900, y + TAB_MIDDLE[1][1])
        self.assertTrue(wait_for(closed, timeout=5), "the tab closes")
        self.assertIsNone(self.client.proc.poll(), "the client runs on")
        self.other_account(ACCOUNTS[1])
        logins = self.requests("/micro/")
        self.assertEqual(len(logins), 3, logins)
        self.assertIsNone(self.session_cookie(logins[2]), logins[2])
        self.assertIsNone(self.session_cookie(self.requests(brenna)[-1]))
        self.assertEqual(self.session_cookie(self.refresh_tab(0, aldric)), "aldric")
        self.assertIsNone(self.client.proc.poll())


if __name__ == "__main__":
    unittest.main()
