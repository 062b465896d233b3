#!/usr/bin/env python3
"""Stands in for pos where only its kitchen hub counts: the hub listens on
T1_LAN_PORT as pos's does. When another program holds that port it logs the
line pos logs and runs on, as pos does; otherwise it says it listens and
ends. Each start appends its port to the file T1_STAND_IN_STARTS."""

import os
import socket
import sys
import time

port = int(os.environ['T1_LAN_PORT'])
with open(os.environ['T1_STAND_IN_STARTS'], 'a', encoding='utf-8') as starts:
    starts.write(f'{port}\n')
hub = socket.socket()
try:
    hub.bind(('0.0.0.0', port))
    hub.listen()
except OSError:
    print(f'kitchen hub server: port {port} is taken by another program '
          f'(t1-lan cannot listen on 0.0.0.0:{port}: The bound address is already in use)', file=sys.stderr, flush=True)
    time.sleep(8)
    sys.exit(0)
print(f'kitchen hub listening on {port}', flush=True)
