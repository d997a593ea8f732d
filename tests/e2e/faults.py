"""What the world does to a program under test, beside Wine: a folder whose
changes are watched as they happen (inotify), and a disk that is full."""

import ctypes
import errno
import os
import select

_IN_MODIFY, _IN_CLOSE_WRITE, _IN_MOVED_FROM, _IN_MOVED_TO, _IN_CREATE, _IN_DELETE = (
    0x2, 0x8, 0x40, 0x80, 0x100, 0x200)


class FolderChanges:
    """Each write, rename, creation and deletion in `folder`, seen as it
    happens; a program's file change shows before its next call returns."""

    def __init__(self, folder):
        self._libc = ctypes.CDLL("libc.so.6", use_errno=True)
        self._fd = self._libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self._fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        mask = _IN_MODIFY | _IN_CLOSE_WRITE | _IN_MOVED_FROM | _IN_MOVED_TO | _IN_CREATE | _IN_DELETE
        if self._libc.inotify_add_watch(self._fd, str(folder).encode(), mask) < 0:
            os.close(self._fd)
            raise OSError(ctypes.get_errno(), "inotify_add_watch")

    def wait(self, timeout, most=None):
        """The changes that came within `timeout` seconds (0 when none
        did), at most `most` of them; any beyond it are dropped."""
        ready, _, _ = select.select([self._fd], [], [], timeout)
        if not ready:
            return 0
        data, pos, seen = os.read(self._fd, 65536), 0, 0
        while pos < len(data) and (most is None or seen < most):
            pos += 16 + int.from_bytes(data[pos + 12:pos + 16], "little")
            seen += 1
        return seen

    def close(self):
        os.close(self._fd)


def fill_up(mount, name="relleno"):
    """Writes a file into `mount` until its disk has no room left; its path,
    to be removed afterwards."""
    filler = os.path.join(mount, name)
    fd = os.open(filler, os.O_WRONLY | os.O_CREAT)
    try:
        for chunk in (65536, 4096, 1):
            try:
                while os.write(fd, b"\0" * chunk):
                    pass
            except OSError as e:
                if e.errno != errno.ENOSPC:
                    raise
    finally:
        os.close(fd)
    return filler
