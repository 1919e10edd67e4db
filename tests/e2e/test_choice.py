"""Choosing the movies: the command line, or the file dialog."""

import unittest

from harness import EndToEnd, make_movie


class Choice(EndToEnd):
    def test_noArgumentsAndDialogCancelled_exitsZeroWithoutProgressDialog(self):
        run = self.start()
        dialog = run.window("^Wybierz pliki$")
        self.x.key(dialog, "Escape")
        run.wait(30)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(self.standin.requests, [])
        self.assertEqual(run.stderr, b"")


if __name__ == "__main__":
    unittest.main()
