"""What scripts/run tells a newcomer for each device of the demo, as the
passes use it: a pass pairs each device with the code that device's help
prints (`scripts/run --print-help [--device ROLE]`), so a help that cannot
print, or names a code the back office does not hand out, fails the pass."""

import re
import subprocess
from pathlib import Path

RUN = Path(__file__).resolve().parent.parent.parent / 'scripts' / 'run'


def pairing_code(role=None):
    """The pairing code the help of `role` (the shop's till when None) names."""
    command = ['bash', str(RUN), '--print-help'] + (['--device', role] if role else [])
    done = subprocess.run(command, capture_output=True, text=True, timeout=30)
    if done.returncode != 0:
        raise RuntimeError(f'{" ".join(command[1:])} exited {done.returncode}: {done.stderr.strip()}')
    found = re.search(r'with the code (\d{6})\b', done.stdout)
    if not found:
        raise RuntimeError(f'the help of {role or "the till"} names no pairing code')
    return found.group(1)
