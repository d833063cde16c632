#!/usr/bin/python3
"""A front application for the paste tests: a text box that rewrites OUT with its whole text
after every change, and appends every key press it sees to OUT.keys as "state keysym".
F12 clears the text (Tk's Ctrl+A is "start of line"). Ctrl+V and Ctrl+Shift+V both paste the
clipboard, like a text field and a terminal would. With KESTROVA_FRONT_STAMPS set, every change
also appends "MONOTONIC_SECONDS LENGTH" to that file (the latency benchmark reads it).

usage: front_app.py OUT [CLASS]"""
import os
import sys
import time
import tkinter as tk

out = sys.argv[1]
stamps = os.environ.get("KESTROVA_FRONT_STAMPS")
root = tk.Tk(className=sys.argv[2] if len(sys.argv) > 2 else "KestrovaFront")
root.title("kestrova-front")
root.geometry("500x300+40+60")
text = tk.Text(root)
text.pack(fill="both", expand=True)


def save(*_):
    with open(out + ".tmp", "w") as f:
        f.write(text.get("1.0", "end-1c"))
    os.replace(out + ".tmp", out)
    if stamps:
        with open(stamps, "a") as f:
            f.write("%.6f %d\n" % (time.monotonic(), len(text.get("1.0", "end-1c"))))
    text.edit_modified(False)


def key(event):
    with open(out + ".keys", "a") as f:
        f.write("%d %s\n" % (event.state, event.keysym))


def paste(event):
    key(event)
    try:
        text.insert("insert", root.clipboard_get(type="UTF8_STRING"))
    except tk.TclError:
        pass
    return "break"


def clear(_):
    text.delete("1.0", "end")
    return "break"


text.bind("<<Modified>>", save)
text.bind("<KeyPress>", key, add="+")
for sequence in ("<Control-v>", "<Control-V>", "<Control-Shift-V>", "<Control-Shift-v>"):
    text.bind(sequence, paste)
text.bind("<F12>", clear)
text.focus_force()
save()
root.mainloop()
