"""Test certificates for the local HTTPS service, made with the `openssl` command.

`ensure(cert_dir)` makes a throw-away certificate authority and a server certificate for
127.0.0.1 and localhost signed by it, unless all three files are already there:

    ca.pem       the test CA's certificate (what clients trust)
    server.pem   the server certificate
    server.key   the server's private key

Nothing made here is ever committed: every build (or every service outside ctest) makes
its own set at test time. Elliptic-curve keys keep the generation fast.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

CA_FILE = "ca.pem"
CERT_FILE = "server.pem"
KEY_FILE = "server.key"

_CA_EXTENSIONS = """\
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
"""

_SERVER_EXTENSIONS = """\
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
"""


def paths(cert_dir):
    """The (ca, certificate, key) paths inside cert_dir."""
    return tuple(os.path.join(cert_dir, name) for name in (CA_FILE, CERT_FILE, KEY_FILE))


def _openssl(*args, cwd):
    result = subprocess.run(["openssl", *args], cwd=cwd, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise RuntimeError("openssl %s failed:\n%s" % (args[0], result.stderr))


def _complete(cert_dir):
    return all(os.path.exists(p) for p in paths(cert_dir))


def ensure(cert_dir):
    """Makes the test CA and server certificate in cert_dir unless they are there already.

    Returns the (ca, certificate, key) paths. The set is made in a scratch folder beside
    cert_dir which is then renamed to cert_dir in one step, so several services started at
    once may share one folder: each sees either nothing or a complete set, never a mix.
    """
    if _complete(cert_dir):
        return paths(cert_dir)
    parent = os.path.dirname(os.path.abspath(cert_dir))
    os.makedirs(parent, exist_ok=True)
    work = tempfile.mkdtemp(dir=parent, prefix=".certs-")
    try:
        _generate(work)
        try:
            os.rename(work, cert_dir)
        except OSError:
            # Another service got there first (or the folder holds something else).
            if not _complete(cert_dir):
                raise
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return paths(cert_dir)


def _generate(work):
    with open(os.path.join(work, "ca.ext"), "w") as f:
        f.write(_CA_EXTENSIONS)
    with open(os.path.join(work, "server.ext"), "w") as f:
        f.write(_SERVER_EXTENSIONS)
    _openssl("ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", "ca.key", cwd=work)
    _openssl("req", "-new", "-key", "ca.key", "-subj", "/CN=tarvik test CA", "-out", "ca.csr",
             cwd=work)
    _openssl("x509", "-req", "-in", "ca.csr", "-signkey", "ca.key", "-days", "3", "-sha256",
             "-extfile", "ca.ext", "-out", CA_FILE, cwd=work)
    _openssl("ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", KEY_FILE, cwd=work)
    _openssl("req", "-new", "-key", KEY_FILE, "-subj", "/CN=127.0.0.1", "-out", "server.csr",
             cwd=work)
    _openssl("x509", "-req", "-in", "server.csr", "-CA", CA_FILE, "-CAkey", "ca.key",
             "-set_serial", "2", "-days", "3", "-sha256", "-extfile", "server.ext",
             "-out", CERT_FILE, cwd=work)
    os.chmod(os.path.join(work, KEY_FILE), 0o600)
    # The CA's key is not needed once the server certificate is signed.
    for name in ("ca.key", "ca.csr", "server.csr", "ca.ext", "server.ext"):
        os.remove(os.path.join(work, name))
    os.chmod(work, 0o755)


def shared_dir():
    """A certificate folder that the services of one build share, or None.

    Under ctest (TARVIK_BINARY_DIR set) the services use one set per build and UTC day,
    below the build folder, instead of making a set each; a set is valid for three days.
    """
    binary_dir = os.environ.get("TARVIK_BINARY_DIR")
    if not binary_dir:
        return None
    day = time.strftime("%Y-%m-%d", time.gmtime())
    return os.path.join(binary_dir, "test-certs", day)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: certs.py CERT_DIR")
    print("\n".join(ensure(sys.argv[1])))
