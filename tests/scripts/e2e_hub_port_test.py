#!/usr/bin/python3
"""The end-to-end passes' hub_on_free_port (tests/e2e/pos_e2e.py) with a
device whose hub finds its first port held by another program: the device
(stand_in_pos.py, which logs what pos logs) is started again on another port
and its hub listens there.

    e2e_hub_port_test.py SOURCE_DIR
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

src = Path(sys.argv[1])
sys.path.insert(0, str(src / 'tests' / 'e2e'))
sys.dont_write_bytecode = True
import pos_e2e  # noqa: E402

work = Path(tempfile.mkdtemp())
held = socket.socket()
held.bind(('0.0.0.0', 0))
held.listen()
said = []
device = {}


def start(port):
    log = work / f'pos-{port}.log'
    env = dict(os.environ, T1_LAN_PORT=str(port), T1_STAND_IN_STARTS=str(work / 'starts'))
    device['log'] = log
    device['proc'] = subprocess.Popen([sys.executable, str(src / 'tests' / 'scripts' / 'stand_in_pos.py')], env=env,
                                      stdout=open(log, 'wb'), stderr=subprocess.STDOUT)


def wait_for_hub():
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        taken = pos_e2e.hub_port_taken(device['log'])
        if taken is not None:
            return taken
        if 'hub listening' in device['log'].read_text():
            return None
        time.sleep(0.05)
    raise RuntimeError(f'the device said nothing: {device["log"].read_text()!r}')


def start_again(port):
    pos_e2e.stop(device['proc'])
    start(port)


start(held.getsockname()[1])
pos_e2e.hub_on_free_port('the device', wait_for_hub, start_again, said.append)
pos_e2e.stop(device['proc'])
starts = [int(line) for line in (work / 'starts').read_text().split()]
failures = []
if len(starts) != 2 or starts[0] != held.getsockname()[1] or starts[1] == starts[0]:
    failures.append(f'started on {starts}, not on the held port {held.getsockname()[1]} and then another')
if said != [f'the device: port {starts[0]} is taken by another program; starting it again with port {starts[-1]}']:
    failures.append(f'the pass logged {said}')
shutil.rmtree(work, ignore_errors=True)
for failure in failures:
    print(f'FAIL: {failure}', file=sys.stderr)
if not failures:
    print(f'PASS: port {starts[0]} taken, started again on {starts[1]}')
sys.exit(1 if failures else 0)
