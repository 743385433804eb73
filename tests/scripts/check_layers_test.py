"""The layer check on small trees: what it must refuse and what it must let
through. Usage: check_layers_test.py PATH-OF-check-layers"""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = None

FRAMEWORK = "driver/xps/filter/framework"
PRINTTICKET = "driver/xps/filter/printticket"


def run_check(tree):
    """Writes tree ({path: text}) into a fresh folder and runs the check on it."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


# A framework file that uses the print-ticket layer below it, and two
# libraries that link the same way round.
SOUND = {
    f"{PRINTTICKET}/merge.h": '#pragma once\n#include "driver/xps/filter/common/guard.h"\n',
    f"{FRAMEWORK}/stack.cpp": '#include "driver/xps/filter/printticket/merge.h"\n#include <vector>\n',
    f"{PRINTTICKET}/CMakeLists.txt": "xpswm_library(xd_printticket merge.cpp)\n",
    f"{FRAMEWORK}/CMakeLists.txt":
        "# links xd_markup only in this comment\n"
        "xpswm_library(xd_framework stack.cpp)\n"
        "target_link_libraries(xd_framework PUBLIC xd_printticket PkgConfig::ZLIB)\n",
    "tests/driver/anything_test.cpp": '#include "host/cli/options.h"\n',
}


class LayerCheckTest(unittest.TestCase):
    def test_a_tree_that_only_looks_down_passes(self):
        code, out = run_check(SOUND)
        self.assertEqual(code, 0, out)

    def test_every_reach_upwards_is_refused_with_its_place(self):
        cases = [
            ("an include from a higher layer",
             {f"{PRINTTICKET}/merge.cpp": '#include "a.h"\n\n  #  include "driver/xps/filter/framework/stack.h"\n'},
             f"{PRINTTICKET}/merge.cpp:3: includes driver/xps/filter/framework/stack.h"),
            ("an include from a folder that falls into a higher layer",
             {f"{FRAMEWORK}/base.h": '#include "host/cups/arguments.h"\n'},
             f"{FRAMEWORK}/base.h:1: includes host/cups/arguments.h (host)"),
            ("the markup layer reaching the filter above it",
             {"driver/xps/filter/markup/handler.cpp": '#include "driver/xps/filter/filters/watermark/watermark.h"\n'},
             "from the lower layer driver/xps/filter/markup"),
            ("a library linking one of a higher layer",
             {f"{PRINTTICKET}/CMakeLists.txt":
                  "xpswm_library(xd_printticket\n  merge.cpp)\n\ntarget_link_libraries(xd_printticket PUBLIC\n  xd_common xd_framework)\n"},
             f"{PRINTTICKET}/CMakeLists.txt:4: xd_printticket ({PRINTTICKET}) links xd_framework"),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                code, out = run_check({**SOUND, **change})
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)
                self.assertEqual(out.count(": includes ") + out.count(" links "), 1, out)


if __name__ == "__main__":
    CHECK = sys.argv.pop(1)
    unittest.main()
