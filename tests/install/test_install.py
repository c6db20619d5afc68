"""The install: `cmake --install` of the build into a temporary prefix, used as another
program and an operator would use it.

The build's paths and tools reach the test through the environment (set by
tests/install/CMakeLists.txt): TARVIK_BINARY_DIR, TARVIK_CMAKE, TARVIK_CXX with
TARVIK_CONSUMER_FLAGS (the build's sanitizer flags, which a program linking the library of
a sanitizer build needs too), TARVIK_READELF, TARVIK_PKG_CONFIG, and the install folders
TARVIK_BINDIR, TARVIK_LIBDIR, TARVIK_INCLUDEDIR.
"""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ENV = os.environ

LIBRARY = "libtarvik-access.so"
VERSION = "2.4.6"
SONAME = LIBRARY + ".2"
PROGRAMS = ("job", "task", "plan")


def run(command, env=None):
    """Runs a command; returns its exit code and standard output and error together."""
    result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, env=env, text=True, check=False)
    return result.returncode, result.stdout


def dynamic_entries(path, tag):
    """The values of one tag of a file's dynamic section (NEEDED, SONAME, RUNPATH)."""
    code, output = run([ENV["TARVIK_READELF"], "-d", path])
    if code != 0:
        raise AssertionError("readelf -d %s failed:\n%s" % (path, output))
    return re.findall(r"\(%s\)\s+[^\[]*\[([^\]]*)\]" % tag, output)


def loaded_library(program):
    """Where the loader finds the access library for a program, started with an empty
    environment (the loader's own report, as ldd gives it)."""
    code, output = run(["env", "-i", "LD_TRACE_LOADED_OBJECTS=1", program])
    if code != 0:
        raise AssertionError("tracing %s failed:\n%s" % (program, output))
    found = re.search(r"^\s*%s => (\S+)" % re.escape(SONAME), output, re.MULTILINE)
    if found is None:
        raise AssertionError("%s does not load %s:\n%s" % (program, SONAME, output))
    return found.group(1)


class InstallTest(unittest.TestCase):

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tarvik-install-")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.prefix = os.path.join(self.work, "prefix")
        code, output = run([ENV["TARVIK_CMAKE"], "--install", ENV["TARVIK_BINARY_DIR"],
                            "--prefix", self.prefix])
        self.assertEqual(code, 0, output)

    def installed(self, kind, *names):
        return os.path.join(self.prefix, ENV["TARVIK_" + kind], *names)

    def check_programs_run(self, prefix_label):
        for name in PROGRAMS:
            program = self.installed("BINDIR", "tarvik-" + name)
            with self.subTest(program=name, prefix=prefix_label):
                self.assertEqual(os.path.realpath(loaded_library(program)),
                                 os.path.realpath(self.installed("LIBDIR", SONAME)))
                self.assertEqual(run(["env", "-i", program, "--version"]),
                                 (0, "tarvik %s version - 2.5.4\n" % name))

    def test_files_links_and_load_names(self):
        real = self.installed("LIBDIR", LIBRARY + "." + VERSION)
        self.assertTrue(os.path.isfile(real) and not os.path.islink(real), real)
        for link, target in ((SONAME, LIBRARY + "." + VERSION), (LIBRARY, SONAME)):
            path = self.installed("LIBDIR", link)
            with self.subTest(link=link):
                self.assertTrue(os.path.islink(path), path)
                self.assertEqual(os.readlink(path), target)
                self.assertEqual(os.path.realpath(path), os.path.realpath(real))
        self.assertEqual(dynamic_entries(real, "SONAME"), [SONAME])

        # The public header and the one project header it includes, nothing else.
        include = self.installed("INCLUDEDIR")
        headers = sorted(os.path.relpath(os.path.join(folder, name), include)
                         for folder, _, names in os.walk(include) for name in names)
        self.assertEqual(headers, ["access/export.hpp", "access/tarvik_access.hpp"])

        for name in PROGRAMS:
            program = self.installed("BINDIR", "tarvik-" + name)
            with self.subTest(program=name):
                needed = dynamic_entries(program, "NEEDED")
                self.assertIn(SONAME, needed)
                self.assertNotIn(LIBRARY, needed)

    def test_pkg_config_file(self):
        pc_path = self.installed("LIBDIR", "pkgconfig")
        env = dict(ENV, PKG_CONFIG_PATH=pc_path)
        pkg_config = ENV["TARVIK_PKG_CONFIG"]
        self.assertEqual(run([pkg_config, "--modversion", "tarvik-access"], env),
                         (0, VERSION + "\n"))
        code, cflags = run([pkg_config, "--cflags", "tarvik-access"], env)
        self.assertEqual((code, cflags.split()), (0, ["-I" + self.installed("INCLUDEDIR")]))
        code, libs = run([pkg_config, "--libs", "tarvik-access"], env)
        self.assertEqual((code, libs.split()),
                         (0, ["-L" + self.installed("LIBDIR"), "-ltarvik-access",
                              "-lboost_filesystem", "-lboost_regex"]))

    def test_consumer_builds_with_pkg_config_and_runs(self):
        env = dict(ENV, PKG_CONFIG_PATH=self.installed("LIBDIR", "pkgconfig"))
        code, flags = run([ENV["TARVIK_PKG_CONFIG"], "--cflags", "--libs", "tarvik-access"],
                          env)
        self.assertEqual(code, 0, flags)
        consumer = os.path.join(self.work, "consumer")
        # Only the prefix and the system: no folder of the source or build tree.
        command = ([ENV["TARVIK_CXX"]] + shlex.split(ENV.get("TARVIK_CONSUMER_FLAGS", ""))
                   + [os.path.join(HERE, "consumer.cpp")] + shlex.split(flags)
                   + ["-o", consumer])
        code, output = run(command)
        self.assertEqual(code, 0, "%s\n%s" % (shlex.join(command), output))

        run_env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8",
                   "LD_LIBRARY_PATH": self.installed("LIBDIR")}
        if "ASAN_OPTIONS" in ENV:
            run_env["ASAN_OPTIONS"] = ENV["ASAN_OPTIONS"]
        code, output = run([consumer], run_env)
        self.assertEqual(code, 0, output)
        self.assertNotIn("FAILED", output)
        self.assertEqual(output.count("ok: "), 5, output)

    def test_programs_run_from_the_prefix_and_after_it_moved(self):
        self.check_programs_run("installed")
        moved = os.path.join(self.work, "elsewhere", "tools")
        os.makedirs(os.path.dirname(moved))
        os.rename(self.prefix, moved)
        self.prefix = moved
        self.check_programs_run("moved")


if __name__ == "__main__":
    unittest.main()
