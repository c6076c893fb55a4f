"""Trees that could make a batch run forever or go past the system's
limits: directory links that loop, a tree 200 levels deep, paths longer
than 4,096 bytes. Every run ends, and lists no file twice."""

import errno
import os

from harness import (Case, batch_summary, exported, file_entry, imported, lines, loaded, missing,
                     saved, summary, tbl)


def warnings(*texts):
    """Standard error of a run that warned: the lines, then the count or the summary."""
    return b"".join(b"strforge: " + t.encode("latin-1") + b"\n" for t in texts)


def cannot_list(dir, number):
    return (f"{dir}: warning: cannot list this directory: {os.strerror(number)} "
            f"(system error {number}), so nothing in it or below it is converted")

TABLE = tbl(b"x")

# Linux takes paths of at most 4,095 bytes.
PATH_MAX = 4096


def make_below(root, names, data):
    """Makes the directories `names` one below the other and the file `data`
    at the bottom, by descriptors: the whole path may be longer than the
    system takes."""
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for name in names[:-1]:
            os.mkdir(name, dir_fd=fd)
            below = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = below
        handle = os.open(names[-1], os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
        os.write(handle, data)
        os.close(handle)
    finally:
        os.close(fd)


class LinkLoopTest(Case):
    def export_lines(self, pairs):
        return lines(*[line for s, d in pairs
                       for line in (loaded(self.p(s)), exported(self.p(s), self.p(d)))])

    def test_links_back_up_the_tree(self):
        self.tree.write("in/a.tbl", TABLE)
        self.tree.write("in/sub/b.tbl", TABLE)
        os.symlink("..", self.p("in/sub/up"))
        os.symlink(".", self.p("in/sub/self"))
        os.symlink(self.p("in"), self.p("in/sub/root"))
        result = self.run_tool("/e", self.p("in") + "/*.tbl", self.p("out"), timeout=20)
        self.assertSucceeded(result, self.export_lines([
            ("in/a.tbl", "out/a.tbl.txt"), ("in/sub/b.tbl", "out/sub/b.tbl.txt")]))

    def test_siblings_linked_to_each_other(self):
        self.tree.write("in/a/x.tbl", TABLE)
        self.tree.write("in/b/y.tbl", TABLE)
        os.symlink("../b", self.p("in/a/l"))
        os.symlink("../a", self.p("in/b/l"))
        result = self.run_tool("/e", self.p("in") + "/*.tbl", self.p("out"), timeout=20)
        # The loop through both ends where a directory would be entered a
        # second time on the way down; each keeps its own names.
        self.assertSucceeded(result, self.export_lines([
            ("in/a/l/y.tbl", "out/a/l/y.tbl.txt"), ("in/a/x.tbl", "out/a/x.tbl.txt"),
            ("in/b/l/x.tbl", "out/b/l/x.tbl.txt"), ("in/b/y.tbl", "out/b/y.tbl.txt")]))

    def test_each_directory_linked_twice_from_the_one_before(self):
        # No loop: each of the 2^n ways down is a path of its own, listed once.
        levels = 6
        for i in range(levels):
            os.makedirs(self.p(f"in/d{i:02d}"))
            if i + 1 < levels:
                os.symlink(f"../d{i + 1:02d}", self.p(f"in/d{i:02d}/a"))
                os.symlink(f"../d{i + 1:02d}", self.p(f"in/d{i:02d}/b"))
        self.tree.write(f"in/d{levels - 1:02d}/x.tbl", TABLE)
        result = self.run_tool("/e", self.p("in") + "/*.tbl", self.p("out"), timeout=20)
        ways = []
        for start in range(levels):
            for bits in range(2 ** (levels - 1 - start)):
                steps = "".join("ab"[(bits >> k) & 1] + "/"
                                for k in reversed(range(levels - 1 - start)))
                ways.append(f"in/d{start:02d}/" + steps + "x.tbl")
        ways.sort()
        self.assertSucceeded(result, self.export_lines(
            [(way, "out" + way[2:] + ".txt") for way in ways]))


class DeepTreeTest(Case):
    def test_a_tree_200_levels_deep_goes_there_and_back(self):
        deep = "d/" * 200
        self.tree.write("in/" + deep + "deep.tbl", TABLE)
        self.tree.write("in/top.tbl", TABLE)
        result = self.run_tool("/e", self.p("in") + "/*.tbl", self.p("txt"))
        self.assertSucceeded(result, lines(
            loaded(self.p("in/" + deep + "deep.tbl")),
            exported(self.p("in/" + deep + "deep.tbl"), self.p("txt/" + deep + "deep.tbl.txt")),
            loaded(self.p("in/top.tbl")),
            exported(self.p("in/top.tbl"), self.p("txt/top.tbl.txt"))))
        result = self.run_tool("/i", self.p("txt") + "/*.txt", self.p("back"))
        self.assertSucceeded(result, lines(
            imported(self.p("txt/" + deep + "deep.tbl.txt")),
            saved(self.p("back/" + deep + "deep.tbl")),
            imported(self.p("txt/top.tbl.txt")), saved(self.p("back/top.tbl"))))
        self.assertEqual(self.tree.read("back/" + deep + "deep.tbl"), TABLE)


class LongPathTest(Case):
    def names_to(self, length, last, top=()):
        """The names below the root, from `top` down to `last`, with
        directories between that bring the path to `length` bytes."""
        room = length - len(self.p()) - sum(len(t) + 1 for t in top) - 1 - len(last)
        names = list(top)
        while room > 1:
            names.append("n" * min(200, room - 1))
            room -= len(names[-1]) + 1
        names[-1] += "n" * room  # what is left over
        return names + [last]

    def test_paths_past_the_limit(self):
        names = self.names_to(PATH_MAX + 100, "a.tbl")
        make_below(self.p(), names, TABLE)
        self.tree.write("b.tbl", TABLE)
        long_source = self.p("/".join(names))
        long_destination = self.p("/".join(names[:-1] + ["b.txt"]))
        self.assertGreater(len(long_source), PATH_MAX)
        before = self.tree.snapshot()
        # A source whose attributes cannot be had is reported missing, and
        # the length is told.
        result = self.run_tool("/e", long_source, self.p("a.txt"))
        self.assertSucceeded(result, lines(missing(long_source)), code=1)
        self.assertEqual(result[2], warnings(
            f"{long_source}: warning: the path is {len(long_source):,} bytes long, longer "
            "than the 4,095 bytes this build can open", "1 warning about 1 file"))
        # A destination that cannot be made fails the run after the load.
        result = self.run_tool("/e", self.p("b.tbl"), long_destination)
        self.assertFailed(result, lines(loaded(self.p("b.tbl"))))
        self.assertTreeIs(before)

    def test_a_batch_whose_tree_runs_past_the_limit(self):
        # What lies within the limit is converted; a directory past it
        # cannot be listed, adds nothing, and is told.
        names = self.names_to(PATH_MAX + 100, "deep.tbl", ["in"])
        make_below(self.p(), names, TABLE)
        self.tree.write("in/top.tbl", TABLE)
        before = self.tree.snapshot()
        result = self.run_tool("/e", self.p("in") + "/*.tbl", self.p("out"))
        self.assertSucceeded(result, lines(
            loaded(self.p("in/top.tbl")),
            exported(self.p("in/top.tbl"), self.p("out/top.tbl.txt"))))
        # The first directory down whose path the system refuses.
        too_long = self.p()
        for name in names[:-1]:
            too_long += "/" + name
            if len(too_long) + 1 >= PATH_MAX:
                break
        self.assertEqual(result[2], warnings(cannot_list(too_long + "/", errno.ENAMETOOLONG),
                                             batch_summary(1, 1, warnings=summary(
                                                 1, directories=1))))
        expected = dict(before)
        expected["out"] = ("dir", "0o755")
        expected["out/top.tbl.txt"] = file_entry(b"x")
        self.assertTreeIs(expected)

    def test_a_batch_destination_past_the_limit(self):
        # The source is within the limit, its destination name past it: the
        # directories on the way are made, the save fails with the report.
        names = self.names_to(PATH_MAX - 20, "a.tbl", ["in"])
        make_below(self.p(), names, TABLE)
        source = self.p("/".join(names))
        destination_dir = "out" + "o" * 30
        result = self.run_tool("/e", self.p("in") + "/*.tbl", self.p(destination_dir))
        self.assertFailed(result, lines(loaded(source)))
        made = {rel: entry for rel, entry in self.tree.snapshot().items()
                if rel.startswith(destination_dir)}
        self.assertIn(destination_dir, made)
        self.assertEqual({entry[0] for entry in made.values()}, {"dir"})


class UnreadableTreeTest(Case):
    def test_a_directory_that_cannot_be_listed_is_told_and_skipped(self):
        self.tree.write("in/a.tbl", TABLE)
        self.tree.write("in/locked/b.tbl", TABLE)
        self.tree.write("in/z.tbl", TABLE)
        self.tree.hand_over()
        os.chmod(self.p("in/locked"), 0o311)  # may be entered, not listed
        result = self.run_tool("/e", self.p("in") + "/*.tbl", self.p("out"))
        self.assertSucceeded(result, lines(
            loaded(self.p("in/a.tbl")), exported(self.p("in/a.tbl"), self.p("out/a.tbl.txt")),
            loaded(self.p("in/z.tbl")), exported(self.p("in/z.tbl"), self.p("out/z.tbl.txt"))))
        self.assertEqual(result[2], warnings(cannot_list(self.p("in/locked/"), errno.EACCES),
                                             batch_summary(2, 2, warnings=summary(
                                                 1, directories=1))))

    def test_a_source_directory_that_cannot_be_listed_finds_nothing(self):
        self.tree.write("in/a.tbl", TABLE)
        self.tree.hand_over()
        os.chmod(self.p("in"), 0o311)
        result = self.run_tool("/e", self.p("in") + "/*.tbl", self.p("out"))
        self.assertSucceeded(result, lines(), code=1)
        self.assertEqual(result[2], warnings(
            cannot_list(self.p("in/"), errno.EACCES),
            f'{self.p("in/")}: warning: no path in this directory or below it matches '
            '"*.tbl", so nothing was converted',
            batch_summary(0, 0, warnings=summary(2, directories=1))))
        self.assertFalse(os.path.exists(self.p("out")))
