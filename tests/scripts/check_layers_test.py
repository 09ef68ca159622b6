#!/usr/bin/env python3
"""Tests of scripts/check-layers: the tree as it is passes; a copy of it with one wrong-way
include, a folder cycle, a class name defined by two targets, or a target graph with one
wrong-way link, fails and names the fault."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None


def run_check(source, graph=None, *extra):
    command = [sys.executable, os.path.join(ARGS.source, "scripts", "check-layers"),
               "--source", source]
    if graph:
        command += ["--graph", graph]
    command += list(extra)
    done = subprocess.run(command, capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def sources(tree, folder):
    """The folder's own source files (not those of its subfolders), sorted."""
    names = sorted(n for n in os.listdir(os.path.join(tree, folder)) if n.endswith(".cpp"))
    return [f"{folder}/{name}" for name in names]


def first_source(tree, folder):
    for root, dirs, files in os.walk(os.path.join(tree, folder)):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(".cpp"):
                return os.path.relpath(os.path.join(root, name), tree).replace(os.sep, "/")
    raise AssertionError(f"no source file under {folder}")


class CheckLayersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A copy of the product folders' sources and headers, and of the target graph.
        cls.temp = tempfile.TemporaryDirectory()
        cls.base = os.path.join(cls.temp.name, "base")
        for folder in ("platform", "engine", "control", "app", "tools"):
            shutil.copytree(os.path.join(ARGS.source, folder), os.path.join(cls.base, folder),
                            ignore=shutil.ignore_patterns("*.png", "*.jpg", "*.wav", "*.svg",
                                                          "*.ini", "*.sql", "*.mdb"))
        with open(ARGS.graph, encoding="utf-8") as f:
            cls.graph_lines = f.read().splitlines()

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def fresh_copy(self):
        tree = tempfile.mkdtemp(dir=self.temp.name)
        shutil.copytree(self.base, tree, dirs_exist_ok=True)
        return tree

    def write_graph(self, lines):
        handle, path = tempfile.mkstemp(dir=self.temp.name, suffix=".txt")
        with os.fdopen(handle, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        return path

    def test_the_tree_and_its_targets_pass(self):
        code, output = run_check(self.base, ARGS.graph)
        self.assertEqual(code, 0, output)

    def test_a_wrong_way_include_fails_and_is_named(self):
        # (file that gets the include, header it includes, what the fault says); a folder
        # stands for its first source file.
        cases = [
            ("platform", "engine/IFPEngine.h", "platform does not depend on engine"),
            ("engine", "control/base/MessagePresenter.h", "engine does not depend on control"),
            ("control", "app/core/LumoHost.h", "control does not depend on app"),
            ("app", "tools/lumoctl/Statement.h", "app does not depend on tools"),
            ("tools", "app/forms/Main.h", "tools does not depend on app"),
            ("control/dialogs", "tests/support/control/RecordingPresenter.h", "does not include tests/"),
            # Inside one layer: the dialogs lie below the control object that creates them, the
            # card dialogs below the program that makes them.
            ("control/dialogs/Register.cpp", "control/core/VIZErevorMainImpl.h", "points against the link"),
            ("app/card/Empty.cpp", "app/program/KestrelProgram.h", "points against the link"),
            ("control/base/FingerTemplateTables.cpp", "control/dialogs/Register.h", "points against the link"),
        ]
        for relpath, header, says in cases:
            with self.subTest(file=relpath, include=header):
                tree = self.fresh_copy()
                if not relpath.endswith(".cpp"):
                    relpath = first_source(tree, relpath)
                path = os.path.join(tree, relpath)
                self.assertTrue(os.path.isfile(path), relpath)
                with open(path, "a", encoding="utf-8") as f:
                    f.write(f'\n#include "{header}"\n')
                code, output = run_check(tree, ARGS.graph)
                self.assertEqual(code, 1, output)
                self.assertIn(f"{relpath}:", output)
                self.assertIn(header, output)
                self.assertIn(says, output)

    def add_line(self, tree, relpath, line):
        path = os.path.join(tree, relpath)
        self.assertTrue(os.path.isfile(path), relpath)
        with open(path, "a", encoding="utf-8") as f:
            f.write(f"\n{line}\n")

    def test_folders_that_include_each_other_fail_and_are_named(self):
        # The engine's match folder includes its template folder; an include back closes a
        # cycle of two folders of the same layer, which the layers alone allow. The folder
        # check needs no target graph.
        tree = self.fresh_copy()
        relpath = first_source(tree, "engine/template")
        self.add_line(tree, relpath, '#include "engine/match/Matcher.h"')
        code, output = run_check(tree)
        self.assertEqual(code, 1, output)
        self.assertIn("folders include each other", output)
        self.assertIn("engine/match <-> engine/template", output)
        self.assertIn(f"{relpath}:", output)

    def test_an_internal_folder_and_its_owner_may_include_each_other(self):
        tree = self.fresh_copy()
        self.add_line(tree, sources(tree, "engine/match/internal")[0],
                      '#include "engine/match/Matcher.h"')
        self.add_line(tree, sources(tree, "engine/match")[0],
                      '#include "engine/match/internal/EdgeHash.h"')
        code, output = run_check(tree, ARGS.graph)
        self.assertEqual(code, 0, output)

    def test_a_class_name_of_two_targets_fails_and_is_named(self):
        # The same name in two targets fails; twice in one target, nested in other classes,
        # it is that target's own business.
        cases = [
            ("app/core", 0, "tools/lumoctl", 0, True),
            ("engine/match", 0, "control/card", 0, True),
            ("engine/match", 0, "engine/match", 1, False),
        ]
        for first_folder, i, second_folder, j, fails in cases:
            with self.subTest(first=first_folder, second=second_folder):
                tree = self.fresh_copy()
                first = sources(tree, first_folder)[i]
                second = sources(tree, second_folder)[j]
                self.add_line(tree, first, "namespace { struct LayerCheckTwin {}; }")
                self.add_line(tree, second, "namespace {\nclass LayerCheckTwin final\n{\n};\n}")
                code, output = run_check(tree, ARGS.graph)
                if fails:
                    self.assertEqual(code, 1, output)
                    self.assertIn("class LayerCheckTwin is defined by 2 targets", output)
                    self.assertIn(first, output)
                    self.assertIn(second, output)
                else:
                    self.assertEqual(code, 0, output)

    def test_a_class_name_in_comments_strings_or_declarations_is_no_definition(self):
        tree = self.fresh_copy()
        for relpath in (sources(tree, "app/core")[0], sources(tree, "tools/lumoctl")[0]):
            self.add_line(tree, relpath, "// struct LayerCheckTwin { };\n"
                          'const char* kTwinText = "class LayerCheckTwin {";\n'
                          "class LayerCheckTwin;\nenum class LayerCheckTwinKind { A };")
        code, output = run_check(tree, ARGS.graph)
        self.assertEqual(code, 0, output)

    def test_a_wrong_way_link_fails_and_is_named(self):
        def with_link(lines, target, extra):
            out = []
            for line in lines:
                fields = line.split("\t")
                if fields[0] == target:
                    fields[2] = ";".join([l for l in fields[2].split(";") if l] + [extra])
                out.append("\t".join(fields))
            return out

        # (target, added link, what the fault says)
        cases = [
            ("control_dialogs", "control_core", "cycle"),
            ("app_card", "app_program", "cycle"),
            ("app_widgets", "app_card", "cycle"),
            ("platform_ini", "engine_api", "platform does not depend on engine"),
            ("control_card", "app_core", "control does not depend on app"),
        ]
        names = {line.split("\t")[0] for line in self.graph_lines}
        for target, extra, says in cases:
            with self.subTest(target=target, link=extra):
                self.assertIn(target, names)
                self.assertIn(extra, names)
                graph = self.write_graph(with_link(self.graph_lines, target, extra))
                code, output = run_check(self.base, graph)
                self.assertEqual(code, 1, output)
                self.assertIn(target, output)
                self.assertIn(says, output)

    def test_an_include_without_a_link_is_a_note_or_with_require_links_a_fault(self):
        # The card dialogs include the skinned message box; drop their link to app_widgets.
        lines = []
        for line in self.graph_lines:
            fields = line.split("\t")
            if fields[0] == "app_card":
                fields[2] = ";".join(l for l in fields[2].split(";") if l != "app_widgets")
            lines.append("\t".join(fields))
        graph = self.write_graph(lines)
        note = "target app_card includes headers of app_widgets without linking it"
        code, output = run_check(self.base, graph)
        self.assertEqual(code, 0, output)
        self.assertIn("note: " + note, output)
        code, output = run_check(self.base, graph, "--require-links")
        self.assertEqual(code, 1, output)
        self.assertIn(note, output)

    def test_an_unreadable_graph_is_an_error_not_a_pass(self):
        graph = self.write_graph(["not a graph line"])
        code, output = run_check(self.base, graph)
        self.assertEqual(code, 2, output)
        code, output = run_check(self.base, os.path.join(self.temp.name, "missing.txt"))
        self.assertEqual(code, 2, output)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--graph", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
