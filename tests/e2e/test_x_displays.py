"""TALVORA_X_DISPLAYS keeps the sessions to a range of X display numbers,
so that runs on one machine given ranges of their own never meet: each
session takes the first free display of the range, passes over one that
another server holds, and fails, naming the range, when none is left."""

import os
import subprocess
import unittest
from pathlib import Path
from unittest import mock

from harness import WineSession, x_display_range


def free_run(length):
    """The first display number of `length` free numbers in a row, within
    this run's own TALVORA_X_DISPLAYS, looked for from its top, since the
    run's other sessions take the lowest free ones. A run given no range
    already takes displays anywhere: it looks from 600 up."""
    numbers = x_display_range()
    starts = (range(600, 900) if numbers is None
              else reversed(range(numbers.start, numbers.stop - length + 1)))
    def free(n):
        return not Path(f"/tmp/.X{n}-lock").exists() and not Path(f"/tmp/.X11-unix/X{n}").exists()
    for first in starts:
        if all(free(n) for n in range(first, first + length)):
            return first
    raise unittest.SkipTest(f"no {length} free X display numbers in a row"
                            + ("" if numbers is None else f" in {numbers.start}-{numbers.stop - 1}"))


class XDisplayRange(unittest.TestCase):
    def test_sessions_take_free_displays_of_the_range_only(self):
        first = free_run(3)
        # Another server already holds the range's first number.
        rd, wr = os.pipe()
        other = subprocess.Popen(["Xvfb", f":{first}", "-displayfd", str(wr), "-nolisten", "tcp"],
                                 pass_fds=(wr,), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(wr)
        try:
            with os.fdopen(rd) as ready:
                self.assertEqual(ready.readline().strip(), str(first))
            with mock.patch.dict(os.environ, {"TALVORA_X_DISPLAYS": f"{first}-{first + 2}"}):
                with WineSession() as one, WineSession() as two:
                    self.assertEqual({one.display, two.display}, {f":{first + 1}", f":{first + 2}"})
                    # Each is a server of its own at the number it was given.
                    for session in (one, two):
                        subprocess.run(["xdpyinfo", "-display", session.display], check=True,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
                    with self.assertRaisesRegex(AssertionError, f"no free X display in TALVORA_X_DISPLAYS={first}-{first + 2}"):
                        with WineSession():
                            pass
        finally:
            other.terminate()
            other.wait(timeout=10)


if __name__ == "__main__":
    unittest.main()
