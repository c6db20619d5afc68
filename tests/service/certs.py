"""Test certificates for the local HTTPS service, made with the `openssl` command.

`ensure(cert_dir)` makes a throw-away certificate authority and a server certificate for
127.0.0.1 and localhost signed by it, unless all three files are already there:

    ca.pem       the test CA's certificate (what clients trust)
    server.pem   the server certificate
    server.key   the server's private key

Nothing made here is ever committed: every test run makes its own set. Elliptic-curve
keys keep the generation fast.
"""

import os
import subprocess
import sys
import tempfile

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


def ensure(cert_dir):
    """Makes the test CA and server certificate in cert_dir when any file is missing.

    Returns the (ca, certificate, key) paths. The files are made in a scratch folder and
    moved in afterwards, the CA certificate last, so nobody sees a half-written set.
    """
    ca, cert, key = paths(cert_dir)
    if all(os.path.exists(p) for p in (ca, cert, key)):
        return ca, cert, key
    os.makedirs(cert_dir, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=cert_dir, prefix=".certs-") as work:
        with open(os.path.join(work, "ca.ext"), "w") as f:
            f.write(_CA_EXTENSIONS)
        with open(os.path.join(work, "server.ext"), "w") as f:
            f.write(_SERVER_EXTENSIONS)
        _openssl("ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", "ca.key",
                 cwd=work)
        _openssl("req", "-new", "-key", "ca.key", "-subj", "/CN=tarvik test CA",
                 "-out", "ca.csr", cwd=work)
        _openssl("x509", "-req", "-in", "ca.csr", "-signkey", "ca.key", "-days", "3",
                 "-sha256", "-extfile", "ca.ext", "-out", "ca.pem", cwd=work)
        _openssl("ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", "server.key",
                 cwd=work)
        _openssl("req", "-new", "-key", "server.key", "-subj", "/CN=127.0.0.1",
                 "-out", "server.csr", cwd=work)
        _openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                 "-set_serial", "2", "-days", "3", "-sha256", "-extfile", "server.ext",
                 "-out", "server.pem", cwd=work)
        os.chmod(os.path.join(work, "server.key"), 0o600)
        for name, target in (("server.key", key), ("server.pem", cert), ("ca.pem", ca)):
            os.replace(os.path.join(work, name), target)
    return ca, cert, key


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: certs.py CERT_DIR")
    print("\n".join(ensure(sys.argv[1])))
