#!/usr/bin/python3
"""A desktop portal on the session bus that offers only global shortcuts, for the program's tests.

It answers CreateSession and BindShortcuts as xdg-desktop-portal does: the method returns the
request's object path (made from the caller's unique name and its handle_token), and the answer
follows as the Response signal of that request. It keeps a log of the calls that the tests read
through org.freedesktop.DBus.Mock.GetCalls (the form python-dbusmock uses), and
org.quorvel.test.FakePortal.Press(id) sends Activated for the last bound session.

Usage: fake_portal.py [--decline]    (--decline: the user declines every BindShortcuts)
"""
import sys
import time

from gi.repository import Gio, GLib

NAME = 'org.freedesktop.portal.Desktop'
PATH = '/org/freedesktop/portal/desktop'
SHORTCUTS = 'org.freedesktop.portal.GlobalShortcuts'

XML = '''
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/>
      <arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <signal name="Deactivated">
      <arg type="o" name="session_handle"/>
      <arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
  </interface>
  <interface name="org.freedesktop.DBus.Mock">
    <method name="GetCalls">
      <arg type="a(tsav)" name="calls" direction="out"/>
    </method>
  </interface>
  <interface name="org.quorvel.test.FakePortal">
    <method name="Press">
      <arg type="s" name="shortcut_id" direction="in"/>
    </method>
  </interface>
</node>
'''

decline = '--decline' in sys.argv[1:]
calls = []
bound_session = None


def caller_part(sender):
    return sender.lstrip(':').replace('.', '_')


def log(method, *args):
    calls.append((int(time.time()), method, [GLib.Variant('s', str(a)) for a in args]))


def answer_later(connection, sender, path, response, results):
    def send():
        connection.emit_signal(sender, path, 'org.freedesktop.portal.Request', 'Response',
                               GLib.Variant('(ua{sv})', (response, results)))
        return GLib.SOURCE_REMOVE
    GLib.idle_add(send)


def on_call(connection, sender, path, interface, method, parameters, invocation):
    global bound_session
    if interface == SHORTCUTS and method == 'CreateSession':
        (options,) = parameters.unpack()
        request = f'{PATH}/request/{caller_part(sender)}/{options["handle_token"]}'
        session = f'{PATH}/session/{caller_part(sender)}/{options["session_handle_token"]}'
        log(method, session)
        connection.register_object(session, node.lookup_interface('org.freedesktop.portal.Session'),
                                   on_call, None, None)
        invocation.return_value(GLib.Variant('(o)', (request,)))
        answer_later(connection, sender, request, 0, {'session_handle': GLib.Variant('s', session)})
    elif interface == SHORTCUTS and method == 'BindShortcuts':
        session, shortcuts, _parent, options = parameters.unpack()
        request = f'{PATH}/request/{caller_part(sender)}/{options["handle_token"]}'
        log(method, session, *[f'{sid} {props.get("preferred_trigger", "")}' for sid, props in shortcuts])
        invocation.return_value(GLib.Variant('(o)', (request,)))
        if decline:
            answer_later(connection, sender, request, 1, {})
            return
        bound_session = session
        bound = [(sid, {'description': GLib.Variant('s', props.get('description', '')),
                        'trigger_description': GLib.Variant('s', 'Press ' + props.get('preferred_trigger', ''))})
                 for sid, props in shortcuts]
        answer_later(connection, sender, request, 0, {'shortcuts': GLib.Variant('a(sa{sv})', bound)})
    elif interface == 'org.freedesktop.portal.Session' and method == 'Close':
        log(method, path)
        if path == bound_session:
            bound_session = None
        invocation.return_value(None)
    elif interface == 'org.freedesktop.DBus.Mock' and method == 'GetCalls':
        invocation.return_value(GLib.Variant('(a(tsav))', (calls,)))
    elif interface == 'org.quorvel.test.FakePortal' and method == 'Press':
        (shortcut_id,) = parameters.unpack()
        if bound_session is None:
            invocation.return_dbus_error('org.quorvel.test.Error', 'no shortcut is bound')
            return
        for signal in ('Activated', 'Deactivated'):
            connection.emit_signal(None, PATH, SHORTCUTS, signal,
                                   GLib.Variant('(osta{sv})', (bound_session, shortcut_id, 0, {})))
        invocation.return_value(None)
    else:
        invocation.return_dbus_error('org.freedesktop.DBus.Error.UnknownMethod', method)


def on_get_property(_connection, _sender, _path, _interface, name):
    return GLib.Variant('u', 1) if name == 'version' else None


node = Gio.DBusNodeInfo.new_for_xml(XML)
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
for interface in ('org.freedesktop.portal.GlobalShortcuts', 'org.freedesktop.DBus.Mock',
                  'org.quorvel.test.FakePortal'):
    bus.register_object(PATH, node.lookup_interface(interface), on_call, on_get_property, None)
loop = GLib.MainLoop()
Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, None, lambda *_: loop.quit())
loop.run()
