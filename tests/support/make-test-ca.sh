#!/bin/sh
# Makes a throw-away certificate authority and a server certificate for 127.0.0.1 / localhost in
# the given folder (ca.pem, server.pem, server.key), for the tests' local HTTPS server. Nothing
# of it is committed; CTest runs this once before the web tests (fixture "test_ca").
set -eu
out="$1"
[ -f "$out/server.pem" ] && [ -f "$out/server.key" ] && [ -f "$out/ca.pem" ] && exit 0
mkdir -p "$out"
work=$(mktemp -d "$out/.make.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Mirel test CA" \
    -keyout ca.key -out ca.pem \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout server.key -out server.csr 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > ext.cnf
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 \
    -extfile ext.cnf -out server.pem 2>/dev/null
mv ca.pem server.pem server.key "$out/"
