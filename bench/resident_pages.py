#!/usr/bin/env python3
"""Resident pages of a running process's mappings, from /proc/PID/pagemap.

    python3 bench/resident_pages.py PID [NAME]

For each mapping whose file name contains NAME (default: every mapping with a
name), one line: permissions, file offset, resident kB, and the runs of
resident pages as OFFSET+KB. Reading another process's pagemap needs the same
user (page frame numbers are not needed, only the present bits)."""
import struct
import sys


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    pid = sys.argv[1]
    name = sys.argv[2] if len(sys.argv) == 3 else ''
    with open(f'/proc/{pid}/maps') as maps, open(f'/proc/{pid}/pagemap', 'rb') as pagemap:
        for line in maps:
            fields = line.split()
            if len(fields) < 6 or name not in fields[5]:
                continue
            start, end = (int(x, 16) for x in fields[0].split('-'))
            offset = int(fields[2], 16)
            pages = (end - start) // 4096
            pagemap.seek(start // 4096 * 8)
            entries = pagemap.read(pages * 8)
            present = [i for i in range(pages) if struct.unpack_from('<Q', entries, i * 8)[0] >> 63]
            runs = []
            for i in present:
                if runs and runs[-1][1] == i - 1:
                    runs[-1][1] = i
                else:
                    runs.append([i, i])
            print(fields[5].rsplit('/', 1)[-1], fields[1], hex(offset), f'{len(present) * 4} kB',
                  ' '.join(f'{hex(offset + a * 4096)}+{(b - a + 1) * 4}k' for a, b in runs))


main()
