#!/usr/bin/env python3
"""Checks that CTest runs every test of the project's test programs once, and each date-bound
suite only at its date:

    check_test_entries.py <ctest> <build dir> <source dir>

- no two CTest entries share a name;
- no test of a test program is run by two entries (an entry runs the tests its --gtest_filter
  lets through; one without a filter runs the whole program only when the program is its command,
  not when it is handed to a script);
- every test of a program whose tests CTest found by listing them is run by some entry;
- a suite whose fixture skips "runs under faketime at DATE" is run only by entries that start the
  program under faketime at that date, and by at least one.

Prints each fault and exits 1 when there is any.
"""
import json
import os
import re
import subprocess
import sys
from collections import defaultdict
from pathlib import Path

SKIP_AT_DATE = re.compile(r'GTEST_SKIP\(\)\s*<<\s*"runs under faketime at (\d{4}-\d{2}-\d{2})"')
CLASS = re.compile(r'^(?:class|struct)\s+(\w+)(?:\s*(?:final)?\s*:\s*(?:public\s+)?([\w:]+))?', re.M)
TEST_F = re.compile(r'^\s*TEST_F\(\s*(\w+)\s*,', re.M)


def gtest_pattern(pattern):
    """A --gtest_filter pattern ('*' any text, '?' any one character) as a regular expression."""
    return re.compile(''.join('.*' if c == '*' else '.' if c == '?' else re.escape(c) for c in pattern) + r'\Z')


def filter_matcher(expression):
    positive, _, negative = expression.partition('-')
    include = [gtest_pattern(p) for p in (positive or '*').split(':') if p]
    exclude = [gtest_pattern(p) for p in negative.split(':') if p]
    return lambda name: any(p.match(name) for p in include) and not any(p.match(name) for p in exclude)


def listed_tests(program):
    """The full names --gtest_list_tests gives ('Suite.' lines, each followed by its indented tests),
    or None when the program lists nothing by itself (the window's tests want a display)."""
    listing = subprocess.run([program, '--gtest_list_tests'], capture_output=True, text=True, timeout=120)
    if listing.returncode != 0:
        return None
    out = listing.stdout
    names, suite = [], ''
    for line in out.splitlines():
        if not line.strip():
            continue
        if line.startswith(' '):
            names.append(suite + line.split()[0])
        else:
            suite = line.split()[0]
    return names


def date_bound_suites(source_dir):
    """{suite: date} for every TEST_F suite whose fixture, or a fixture it derives from, skips off
    its date."""
    suites = {}
    for path in source_dir.rglob('*_test.cpp'):
        if 'node_modules' in path.parts:
            continue
        text = path.read_text(encoding='utf-8', errors='replace')
        if 'runs under faketime at' not in text:
            continue
        classes = [(m.start(), m.group(1), m.group(2)) for m in CLASS.finditer(text)]
        base_of = {name: base for _, name, base in classes}
        date_of = {}
        for skip in SKIP_AT_DATE.finditer(text):
            enclosing = [name for start, name, _ in classes if start < skip.start()]
            if enclosing:
                date_of[enclosing[-1]] = skip.group(1)
        for suite in set(TEST_F.findall(text)):
            fixture = suite
            while fixture and fixture not in date_of:
                fixture = base_of.get(fixture)
            if fixture:
                suites[suite] = date_of[fixture]
    return suites


def main():
    ctest, build_dir, source_dir = sys.argv[1], Path(sys.argv[2]).resolve(), Path(sys.argv[3]).resolve()
    listing = subprocess.run([ctest, '--test-dir', str(build_dir), '--show-only=json-v1'],
                             capture_output=True, text=True, check=True)
    entries = json.loads(listing.stdout)['tests']
    faults = []

    names = defaultdict(int)
    for entry in entries:
        names[entry['name']] += 1
    faults += [f'{count} entries are named {name}' for name, count in sorted(names.items()) if count > 1]

    programs = {}      # path -> the tests it lists
    runs = defaultdict(list)  # (program, test) -> [(entry, faketime date or None)]
    found_by_listing = set()
    for entry in entries:
        command = entry.get('command') or []
        if entry['name'].endswith('_NOT_BUILT'):
            faults.append(f'{entry["name"]}: the test program was not built')
            continue
        at = next((i for i, arg in enumerate(command)
                   if arg.endswith('_tests') and Path(arg).is_file() and os.access(arg, os.X_OK)
                   and build_dir in Path(arg).resolve().parents), None)
        if at is None:
            continue
        program = command[at]
        expression = next((arg.split('=', 1)[1] for arg in command[at + 1:] if arg.startswith('--gtest_filter=')), None)
        if expression is None and at != 0:
            continue
        if '--gtest_also_run_disabled_tests' in command:
            found_by_listing.add(program)
        date = None
        if at >= 3 and Path(command[at - 3]).name == 'faketime' and command[at - 2] == '-f':
            date = command[at - 1].lstrip('@').split()[0]
        if program not in programs:
            programs[program] = listed_tests(program)
            if programs[program] is None:
                print(f'{Path(program).name} does not list its tests by itself: not checked')
        if programs[program] is None:
            if program in found_by_listing:
                faults.append(f'{Path(program).name} does not list its tests')
            continue
        matches = filter_matcher(expression or '*')
        for test in programs[program]:
            if matches(test):
                runs[(program, test)].append((entry['name'], date))

    for (program, test), by in sorted(runs.items()):
        if len(by) > 1:
            faults.append(f'{Path(program).name} {test} is run by {len(by)} entries: '
                          + ', '.join(name for name, _ in by))
    for program in sorted(found_by_listing):
        for test in programs[program] or []:
            if (program, test) not in runs:
                faults.append(f'{Path(program).name} {test} is run by no entry')

    bound = date_bound_suites(source_dir)
    seen = set()
    for (program, test), by in sorted(runs.items()):
        suite = test.split('.', 1)[0].split('/')[-1]
        if suite not in bound:
            continue
        seen.add(suite)
        for name, date in by:
            if date != bound[suite]:
                where = f'under faketime at {date}' if date else 'without a fixed clock'
                faults.append(f'{test} skips off {bound[suite]} but entry {name} runs it {where}')
    faults += [f'no entry runs the date-bound suite {suite} (at {date})'
               for suite, date in sorted(bound.items()) if suite not in seen]

    for fault in faults:
        print(fault)
    print(f'{len(entries)} entries; {len(runs)} tests of {sum(1 for t in programs.values() if t is not None)} programs; '
          f'{len(bound)} date-bound suites; {len(faults)} faults')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
