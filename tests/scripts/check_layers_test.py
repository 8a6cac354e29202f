#!/usr/bin/env python3
"""The layer rules, refused where they are broken.

scripts/check-layers runs on a copy of src/ with one offending file planted
in it. With --build FOLDER the compiler is asked too: a source of dbf/index,
compiled as the build compiles that folder, cannot reach what the folder may
not include.
"""
import argparse
import json
import pathlib
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = None

# (planted files {path below src/: text}, what the refusal says; None: accepted)
CASES = [
    ({}, None),
    ({"dbf/index/planted.cpp": '#include "dbf/core/dbf_common.h"\n'}, None),
    ({"dbf/index/planted.cpp": "#include <transfer/import_session.h>\n"},
     "dbf may not include transfer"),
    ({"dbf/index/planted.cpp": '#include "../dbf_table.h"\n'}, "is a relative name"),
    ({"dbf/index/planted.cpp": '#include "dbf/dbf_table.h"\n'},
     "dbf/index may not include dbf above it"),
    ({"dbf/index/planted.cpp": "#include <dbf/dbf_table.h>\n"},
     "dbf/index may not include dbf above it"),
    ({"data/planted.cpp": '#include "codepage/code_page.h"\n'}, "data may not include codepage"),
    ({"dbf/planted.cpp": "#include <QString>\n"}, "only src/app may include Qt"),
    ({"dbf/core/planted_a.h": '#include "dbf/core/planted_b.h"\n',
      "dbf/core/planted_b.h": '#include "dbf/core/planted_a.h"\n'},
     "files that include each other: dbf/core/planted_a.h, dbf/core/planted_b.h"),
    ({"dbf/memo/planted.h": '#include "dbf/file/dbf_file.h"\n'},
     "folders that include each other"),
]


class CheckLayers(unittest.TestCase):
    def test_refuses_each_broken_rule(self):
        with tempfile.TemporaryDirectory() as copy:
            copy = pathlib.Path(copy)
            shutil.copytree(ROOT / "src", copy / "src")
            (copy / "scripts").mkdir()
            shutil.copy(ROOT / "scripts" / "check-layers", copy / "scripts")
            for planted, refusal in CASES:
                with self.subTest(planted=planted):
                    for name, text in planted.items():
                        (copy / "src" / name).write_text(text)
                    run = subprocess.run([sys.executable, copy / "scripts" / "check-layers"],
                                         capture_output=True, text=True)
                    for name in planted:
                        (copy / "src" / name).unlink()
                    if refusal is None:
                        self.assertEqual(run.returncode, 0, run.stderr)
                    else:
                        self.assertNotEqual(run.returncode, 0)
                        self.assertIn(refusal, run.stderr)


class IncludeTrees(unittest.TestCase):
    def setUp(self):
        if BUILD is None:
            self.skipTest("needs --build")

    def preprocess(self, include):
        """Preprocesses one include line as a source of dbf/index is compiled."""
        commands = json.loads((BUILD / "compile_commands.json").read_text())
        entry = next(e for e in commands if "/src/dbf/index/" in e["file"])
        words = shlex.split(entry["command"])
        kept, skip = [], False
        for word in words:
            if skip:
                skip = False
            elif word in ("-o", "-c", "-MF", "-MT", "-MQ"):
                skip = True
            elif word not in ("-MD", "-MMD"):
                kept.append(word)
        with tempfile.TemporaryDirectory() as folder:
            source = pathlib.Path(folder) / "planted.cpp"
            source.write_text(include + "\n")
            return subprocess.run(kept + ["-E", "-o", "/dev/null", str(source)],
                                  cwd=entry["directory"], capture_output=True, text=True)

    def test_a_folder_sees_only_what_it_may_include(self):
        cases = [
            ('#include "dbf/core/dbf_common.h"', None),
            ('#include "base/exceptions.h"', None),
            ('#include "dbf/dbf_table.h"', "dbf/dbf_table.h: No such file or directory"),
            ("#include <transfer/import_session.h>",
             "transfer/import_session.h: No such file or directory"),
            ('#include "dbf/container/database_container.h"',
             "dbf/container/database_container.h: No such file or directory"),
        ]
        for include, refusal in cases:
            with self.subTest(include=include):
                run = self.preprocess(include)
                if refusal is None:
                    self.assertEqual(run.returncode, 0, run.stderr)
                else:
                    self.assertNotEqual(run.returncode, 0)
                    self.assertIn(refusal, run.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=pathlib.Path)
    options, rest = parser.parse_known_args()
    BUILD = options.build
    unittest.main(argv=[sys.argv[0]] + rest)
