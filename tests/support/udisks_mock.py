#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A stand-in for udisks2 on a test's own bus: the ObjectManager's GetManagedObjects, each
# block's Filesystem.Unmount and each drive's PowerOff and Eject, as the JSON file named by the
# first argument describes them. Every call is appended to its "log" file, one line each
# ("Unmount <object>"). "silent": true makes GetManagedObjects never answer.
# Prints "ready" once it owns org.freedesktop.UDisks2 on DBUS_SESSION_BUS_ADDRESS.
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BUS_NAME = "org.freedesktop.UDisks2"
ROOT = "/org/freedesktop/UDisks2"
BLOCK = "org.freedesktop.UDisks2.Block"
FILESYSTEM = "org.freedesktop.UDisks2.Filesystem"
DRIVE = "org.freedesktop.UDisks2.Drive"

with open(sys.argv[1], encoding="utf-8") as file:
    config = json.load(file)


def log(line):
    with open(config["log"], "a", encoding="utf-8") as file:
        file.write(line + "\n")


def zero_ended(text):
    return dbus.ByteArray(text.encode() + b"\0")


def fail_with(name):
    raise dbus.exceptions.DBusException("refused by the test's udisks2", name=name)


class Manager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.DBus.ObjectManager", in_signature="",
                         out_signature="a{oa{sa{sv}}}", async_callbacks=("reply", "error"))
    def GetManagedObjects(self, reply, error):
        log("GetManagedObjects")
        if config.get("silent"):
            return  # never answered
        objects = {}
        for block in config["blocks"]:
            objects[dbus.ObjectPath(block["path"])] = {
                BLOCK: {
                    "Device": zero_ended(block["device"]),
                    "DeviceNumber": dbus.UInt64(block["number"]),
                    "Drive": dbus.ObjectPath(block.get("drive", "/")),
                },
                FILESYSTEM: {
                    "MountPoints": dbus.Array([zero_ended(p) for p in block["mounts"]],
                                              signature="ay"),
                },
            }
        for drive in config["drives"]:
            objects[dbus.ObjectPath(drive["path"])] = {
                DRIVE: {
                    "Removable": dbus.Boolean(drive.get("removable", False)),
                    "MediaRemovable": dbus.Boolean(drive.get("mediaRemovable", False)),
                    "Ejectable": dbus.Boolean(drive.get("ejectable", False)),
                    "CanPowerOff": dbus.Boolean(drive.get("canPowerOff", False)),
                },
            }
        reply(objects)


class Block(dbus.service.Object):
    def __init__(self, bus, block):
        super().__init__(bus, block["path"])
        self.block = block

    @dbus.service.method(FILESYSTEM, in_signature="a{sv}", out_signature="")
    def Unmount(self, options):
        log("Unmount " + self.block["path"])
        if self.block.get("unmountError"):
            fail_with(self.block["unmountError"])
        self.block["mounts"] = []


class Drive(dbus.service.Object):
    def __init__(self, bus, drive):
        super().__init__(bus, drive["path"])
        self.drive = drive

    @dbus.service.method(DRIVE, in_signature="a{sv}", out_signature="")
    def PowerOff(self, options):
        log("PowerOff " + self.drive["path"])
        if self.drive.get("powerOffError"):
            fail_with(self.drive["powerOffError"])

    @dbus.service.method(DRIVE, in_signature="a{sv}", out_signature="")
    def Eject(self, options):
        log("Eject " + self.drive["path"])


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
session = dbus.SessionBus()
keep = [Manager(session, ROOT)]
keep += [Block(session, block) for block in config.get("blocks", [])]
keep += [Drive(session, drive) for drive in config.get("drives", [])]
name = dbus.service.BusName(BUS_NAME, session)
print("ready", flush=True)
GLib.MainLoop().run()
