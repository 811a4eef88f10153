#!/usr/bin/python3
"""Prints the texts a window of a running Qt program shows, as its accessibility tree on the
session's AT-SPI bus names them, one per line (line breaks inside a text kept). The
program must run with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on the same session bus.

Usage: window_texts.py TITLE [SECONDS [PART]]: the window whose name is exactly TITLE, waited
for up to SECONDS (default 15) until one of its texts holds PART (when given). Exit status 1
when no such window came."""
import sys
import time

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"


def main():
    title = sys.argv[1]
    until = time.monotonic() + float(sys.argv[2] if len(sys.argv) > 2 else 15)
    part = sys.argv[3] if len(sys.argv) > 3 else ""
    session = dbus.SessionBus()
    address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(
        dbus_interface="org.a11y.Bus")
    bus = dbus.bus.BusConnection(address)

    def name(node):
        return str(bus.get_object(*node).Get(ACCESSIBLE, "Name",
                                             dbus_interface=dbus.PROPERTIES_IFACE))

    def children(node):
        return [(str(n), str(p)) for n, p in
                bus.get_object(*node).GetChildren(dbus_interface=ACCESSIBLE)]

    def texts(node, out):
        out.append(name(node))
        for child in children(node):
            texts(child, out)
        return out

    root = ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    while True:
        try:
            for app in children(root):
                for window in children(app):
                    if name(window) == title:
                        found = [t for t in texts(window, [])[1:] if t]
                        if found and any(part in t for t in found):
                            print("\n".join(found))
                            return 0
        except dbus.exceptions.DBusException:
            pass  # a program that went away meanwhile, or a window still being built
        if time.monotonic() > until:
            return 1
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
