#!/usr/bin/env python3
"""Packs the release zip with the same bytes on every machine and every run.

    pack-zip.py --zip OUT.zip --folder RUN_DIR [--text NAME=PATH]... FILE...

Each FILE of RUN_DIR goes in under its own name, in the order given, then
each text file with Windows line ends. Every entry has the time of
SOURCE_DATE_EPOCH (the last commit's, which make-dist.sh sets), the same
attributes and the same compression, so that the zip depends on its
contents alone.
"""
import argparse
import os
import sys
import time
import zipfile

# The earliest time a zip entry can hold.
ZIP_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC
# An ordinary file, as Windows writes it; the permissions for unzip.
WINDOWS_ARCHIVE_ATTRIBUTE = 0x20
UNIX_MODE = 0o100644


def entry(name, epoch):
    info = zipfile.ZipInfo(name, date_time=time.gmtime(epoch)[:6])
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3  # Unix, so that the permissions below are read
    info.external_attr = (UNIX_MODE << 16) | WINDOWS_ARCHIVE_ATTRIBUTE
    return info


def windows_text(path):
    with open(path, 'rb') as source:
        data = source.read()
    return data.replace(b'\r\n', b'\n').replace(b'\n', b'\r\n')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--zip', required=True)
    parser.add_argument('--folder', required=True)
    parser.add_argument('--text', action='append', default=[], metavar='NAME=PATH')
    parser.add_argument('files', nargs='+')
    args = parser.parse_args()

    stamp = os.environ.get('SOURCE_DATE_EPOCH')
    if not stamp or not stamp.isdigit():
        sys.exit('pack-zip.py: SOURCE_DATE_EPOCH is not set; build the zip with make dist')
    # DOS times count two seconds.
    epoch = max(int(stamp), ZIP_EPOCH) // 2 * 2

    contents = []
    for name in args.files:
        with open(os.path.join(args.folder, name), 'rb') as source:
            contents.append((name, source.read()))
    for text in args.text:
        name, _, path = text.partition('=')
        if not name or not path:
            sys.exit('pack-zip.py: --text wants NAME=PATH, not ' + text)
        contents.append((name, windows_text(path)))
    names = [name for name, _ in contents]
    if len(set(n.lower() for n in names)) != len(names):
        sys.exit('pack-zip.py: a name is given twice: ' + ' '.join(names))

    os.makedirs(os.path.dirname(os.path.abspath(args.zip)), exist_ok=True)
    partial = args.zip + '.part'
    with zipfile.ZipFile(partial, 'w') as archive:
        for name, data in contents:
            archive.writestr(entry(name, epoch), data, compress_type=zipfile.ZIP_DEFLATED,
                             compresslevel=9)
    os.replace(partial, args.zip)
    print('%s: %d files' % (args.zip, len(contents)))


if __name__ == '__main__':
    main()
