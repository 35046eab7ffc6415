#!/usr/bin/python3
"""Release tooling for the update manifest.

    sign_manifest.py MANIFEST --key SECKEY [--files-dir DIR] [--output OUT]
                     [--signature SIG] [--trusted-comment TEXT]

With --files-dir, the third "|" field of every file line is set to the
SHA-256 of the release file that the line's address names (the part after
the last "/", looked up in DIR). The manifest is then written with CR LF
line ends (in place, or to OUT) and signed with `minisign -S`, which writes
the detached signature OUT.minisig (or SIG).

The functions below are shared with devserver.py, which signs the manifest
it serves in the same way.
"""

import argparse
import hashlib
import os
import re
import subprocess
import sys
import tempfile

MINISIGN = "minisign"


class ManifestError(Exception):
    pass


def split_lines(data):
    """Lines of a manifest (bytes), accepting CR LF and LF alone.

    Clients also end a line at a CR alone; a manifest holding one would be
    read as more lines than it was signed as, so it is refused.
    """
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    lines = [line[:-1] if line.endswith(b"\r") else line for line in lines]
    for number, line in enumerate(lines, 1):
        if b"\r" in line:
            raise ManifestError("line %d holds a CR that does not end it; clients would read "
                                "it as two lines" % number)
    return lines


def join_lines(lines):
    return b"".join(line + b"\r\n" for line in lines)


def is_version_line(line):
    # Clients take the first line whose lower-case form contains "version"
    # as the version line and read every other line as a file line.
    return b"version" in line.lower()


def file_name_of(address):
    return address.rsplit(b"/", 1)[-1]


def sha256_file(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest().encode("ascii")


def fill_hashes(data, files_dir, overwrite=True, require=True, warn=None):
    """Return the manifest with SHA-256 third fields for its file lines.

    overwrite=False keeps third fields that are already present; require=False
    skips lines whose file is not in files_dir instead of failing.
    """
    out = []
    seen_version = False
    for number, line in enumerate(split_lines(data), 1):
        if is_version_line(line):
            if seen_version and warn:
                warn("line %d contains \"version\"; clients read it as neither "
                     "the version nor a file line" % number)
            seen_version = True
            out.append(line)
            continue
        fields = line.split(b"|")
        if len(fields) < 2:
            raise ManifestError("line %d is not a file line (name|address|sha256)" % number)
        name = file_name_of(fields[1])
        if name in (b"", b".", b".."):
            raise ManifestError("line %d: the address names no file" % number)
        if len(fields) >= 3 and fields[2] and not overwrite:
            out.append(line)
            continue
        path = os.path.join(os.fsencode(files_dir), name)
        if not os.path.isfile(path):
            if require:
                raise ManifestError("line %d: %s not found in %s"
                                    % (number, os.fsdecode(name), files_dir))
            out.append(line)
            continue
        while len(fields) < 3:
            fields.append(b"")
        fields[2] = sha256_file(path)
        out.append(b"|".join(fields))
    if not seen_version and warn:
        warn("the manifest has no version line")
    return join_lines(out)


def signing_comment(signed_at, file_name="update.txt", note=None):
    """minisign's own trusted comment for a prehashed signature made at
    signed_at (seconds since 1970), optionally with a note after it. Clients
    read the signing time from its start and refuse a manifest signed before
    their own release."""
    comment = "timestamp:%d\tfile:%s\thashed" % (signed_at, file_name)
    if note:
        if "\n" in note or "\r" in note:
            raise ManifestError("a trusted comment is one line")
        comment += "\t" + note
    return comment


SIGNING_TIME_RE = re.compile(r"^timestamp:([0-9]+)(\t|$)")


def signing_time(comment):
    """The signing time clients read from a trusted comment, or None."""
    match = SIGNING_TIME_RE.match(comment)
    return int(match.group(1)) if match and int(match.group(1)) < 2 ** 63 else None


def sign_file(path, seckey, sig_path=None, trusted_comment=None, stdin=subprocess.DEVNULL):
    """Sign a file with minisign (prehashed Ed25519, the default form).
    A key with a password reads it from stdin (a terminal asks for it); the
    default gives none, so such a key fails instead of waiting."""
    cmd = [MINISIGN, "-S", "-s", seckey, "-m", path]
    if sig_path:
        cmd += ["-x", sig_path]
    if trusted_comment is not None:
        # Clients refuse a manifest whose signature names no signing time.
        if signing_time(trusted_comment) is None:
            raise ManifestError("the trusted comment must start with timestamp:<seconds> and a tab "
                                "(or end there); clients refuse any other")
        cmd += ["-t", trusted_comment]
    # Given a stdin, minisign's password prompt and messages go to ours.
    quiet = stdin is subprocess.DEVNULL
    result = subprocess.run(cmd, stdin=stdin, capture_output=quiet, text=True)
    if result.returncode != 0:
        raise ManifestError("minisign failed: " + ((result.stderr or result.stdout).strip() if quiet
                                                   else "exit status %d" % result.returncode))


def sign_bytes(data, seckey, file_name="update.txt", trusted_comment=None):
    """Detached minisign signature of data, as the bytes of a .minisig file."""
    with tempfile.TemporaryDirectory(prefix="brek-sign-") as tmp:
        path = os.path.join(tmp, file_name)
        with open(path, "wb") as f:
            f.write(data)
        sign_file(path, seckey, path + ".minisig", trusted_comment)
        with open(path + ".minisig", "rb") as f:
            return f.read()


def main(argv=None):
    parser = argparse.ArgumentParser(
        description="Fill in the SHA-256 fields of an update manifest and sign it.")
    parser.add_argument("manifest", help="the manifest (update.txt)")
    parser.add_argument("--key", required=True, help="minisign secret key file")
    parser.add_argument("--files-dir", help="folder with the release files; fills the hashes")
    parser.add_argument("--output", help="write the manifest here instead of in place")
    parser.add_argument("--signature", help="signature file (default: OUTPUT.minisig)")
    parser.add_argument("--trusted-comment", help="trusted comment, starting with timestamp:<seconds> "
                        "(minisign's default, with the present time, otherwise)")
    args = parser.parse_args(argv)

    def warn(text):
        print("sign_manifest: warning: " + text, file=sys.stderr)

    try:
        with open(args.manifest, "rb") as f:
            data = f.read()
        if args.files_dir:
            data = fill_hashes(data, args.files_dir, warn=warn)
        else:
            data = join_lines(split_lines(data))
        output = args.output or args.manifest
        # Write beside the target first so that a failure leaves the old manifest whole.
        tmp = output + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, output)
        sign_file(output, args.key, args.signature or output + ".minisig", args.trusted_comment)
    except (OSError, ManifestError) as e:
        print("sign_manifest: " + str(e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
