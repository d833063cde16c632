#!/usr/bin/python3
"""Writes an import file for "kestrova import": SNIPPETS snippets spread over FOLDERS folders
(positional: a folder owns the snippets that follow it) and CLIPS history entries.
usage: library.py SNIPPETS FOLDERS CLIPS > library.json"""
import json, sys, uuid

snippets, folders, clips = (int(a) for a in sys.argv[1:4])
stamp = "2026-01-01T00:00:00.000Z"
records = []
per_folder = snippets // (folders + 1)
order = 0


def snippet(title, content, is_folder):
    global order
    records.append({"id": str(uuid.uuid4()), "title": title, "content": content, "isFolder": is_folder,
                    "expanded": False, "order": order, "timestamp": stamp, "inFolder": None})
    order += 1


words = ["signature", "address", "meeting", "invoice", "greeting", "reply", "thanks", "schedule"]
for n in range(snippets):
    if folders and n % per_folder == 0 and n // per_folder <= folders and n:
        snippet("Folder %d" % (n // per_folder), None, True)
    w = words[n % len(words)]
    snippet("%s %d" % (w, n), "Text of %s number %d, long enough to look like a real snippet." % (w, n), False)
history = [{"id": str(uuid.uuid4()), "content": "clip %d copied from somewhere" % n, "position": n + 1,
            "device": "BENCH"} for n in range(clips)]
json.dump({"format": "kestrova", "version": 1, "snippets": records, "clips": history}, sys.stdout)
