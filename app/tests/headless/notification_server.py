#!/usr/bin/python3
# A notification server for tests: python-dbusmock's notification_daemon template on the session bus
# named by DBUS_SESSION_BUS_ADDRESS, with the capabilities given as the first argument (one text,
# separated by spaces), driven by lines on standard input:
#   calls                    -> a JSON array of the Notify calls so far
#   invoke ID KEY            -> emits ActionInvoked(ID, KEY)
#   close ID REASON          -> emits NotificationClosed(ID, REASON)
# Every answer is one JSON line; {"ready":true} once the server owns its name.
import json
import subprocess
import sys
import time

import dbus

NAME = 'org.freedesktop.Notifications'
PATH = '/org/freedesktop/Notifications'


def plain(value):
    if isinstance(value, str):
        return str(value)
    if isinstance(value, (bool, int)):
        return int(value)
    return repr(value)


def notify_calls(mock):
    out = []
    for _, method, args in mock.GetCalls():
        if method != 'Notify':
            continue
        app, replaces, icon, summary, body, actions, hints, timeout = args
        out.append({'app': str(app), 'icon': str(icon), 'summary': str(summary), 'body': str(body),
                    'actions': [str(a) for a in actions],
                    'hints': {str(k): plain(v) for k, v in hints.items()}, 'timeout': int(timeout)})
    return out


def main():
    caps = sys.argv[1] if len(sys.argv) > 1 else ''
    server = subprocess.Popen([sys.executable, '-m', 'dbusmock', '--template', 'notification_daemon',
                               '-p', json.dumps({'capabilities': caps})], stdout=subprocess.DEVNULL)
    try:
        bus = dbus.SessionBus()
        for _ in range(1500):
            if bus.name_has_owner(NAME):
                break
            time.sleep(0.02)
        mock = dbus.Interface(bus.get_object(NAME, PATH), 'org.freedesktop.DBus.Mock')
        print(json.dumps({'ready': True}), flush=True)
        for line in sys.stdin:
            words = line.split()
            if not words:
                continue
            if words[0] == 'calls':
                print(json.dumps(notify_calls(mock)), flush=True)
            elif words[0] == 'invoke':
                mock.EmitSignal('', 'ActionInvoked', 'us', [dbus.UInt32(int(words[1])), words[2]])
                print(json.dumps({'done': True}), flush=True)
            elif words[0] == 'close':
                mock.EmitSignal('', 'NotificationClosed', 'uu',
                                [dbus.UInt32(int(words[1])), dbus.UInt32(int(words[2]))])
                print(json.dumps({'done': True}), flush=True)
            else:
                print(json.dumps({'error': line.strip()}), flush=True)
    finally:
        server.terminate()
        server.wait()


if __name__ == '__main__':
    main()
