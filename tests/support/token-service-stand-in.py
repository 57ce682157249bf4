#!/usr/bin/python3
# The AI tools' token services and APIs, for the tests that run the real tools with a sign-in: refresh
# tokens are single-use, as the real services make them.
#
#   token-service-stand-in.py FOLDER ADDRESS
#
# Listens at ADDRESS (a stand-in host's, which the tools' box reaches as another host; a port of the
# system's choice) and prints {"port": N} on its first line. Plain HTTP is Codex's token endpoint
# (CODEX_REFRESH_TOKEN_URL_OVERRIDE=http://ADDRESS:N/oauth/token). Everything else the tools ask for
# goes through the stand-in as their HTTPS proxy (HTTPS_PROXY=http://ADDRESS:N), which answers the
# tools' hosts itself, with a certificate of an authority of its own, FOLDER/ca.pem (Claude Code's
# NODE_EXTRA_CA_CERTS, Codex's SSL_CERT_FILE); a CONNECT to any other host is refused, so nothing
# reaches the internet.
#
# A refresh answers new tokens (Codex: a JSON web token naming the account "acct-1"; refresh tokens
# "rt-<n>" and "sk-ant-ort01-<n>", numbered in the order they are issued) once for each refresh token,
# and "already used" after that. Every other request is answered at once with an error that ends the
# tool's turn, except, while holding, those made with the access token of the first refresh from then
# on: they wait until "release" (see below), so that the run that made them lasts.
#
# Standard output: one JSON line per refresh: {"tool", "token" (the refresh token sent), "ok",
# "issued" (the new refresh token, when ok)}. Standard input: "hold" and "release" lines.
import base64
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import time

FOLDER, ADDRESS = sys.argv[1], sys.argv[2]
TOOL_HOSTS = ('.anthropic.com', '.claude.com', '.claude.ai', 'anthropic.com', 'claude.com', 'claude.ai',
              'chatgpt.com', '.chatgpt.com', 'auth.openai.com', 'api.openai.com')

lock = threading.Condition()
used = set()
issued = [0]
holding = [False]
held_tokens = set()


def emit(record):
    with lock:
        sys.stdout.write(json.dumps(record) + '\n')
        sys.stdout.flush()


def make_authority():
    ca_key, ca = os.path.join(FOLDER, 'ca.key'), os.path.join(FOLDER, 'ca.pem')
    key, csr, cert = (os.path.join(FOLDER, name) for name in ('leaf.key', 'leaf.csr', 'leaf.pem'))
    ext = os.path.join(FOLDER, 'leaf.ext')
    with open(ext, 'w') as f:
        names = ','.join('DNS:' + ('*' + h if h.startswith('.') else h) for h in TOOL_HOSTS)
        f.write('subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' % names)
    quiet = {'stdout': subprocess.DEVNULL, 'stderr': subprocess.DEVNULL, 'check': True}
    subprocess.run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', ca_key, '-out', ca,
                    '-days', '2', '-subj', '/CN=Orvenna test authority',
                    '-addext', 'basicConstraints=critical,CA:TRUE',
                    '-addext', 'keyUsage=critical,keyCertSign,cRLSign'], **quiet)
    subprocess.run(['openssl', 'req', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', csr,
                    '-subj', '/CN=stand-in'], **quiet)
    subprocess.run(['openssl', 'x509', '-req', '-in', csr, '-CA', ca, '-CAkey', ca_key, '-CAcreateserial',
                    '-out', cert, '-days', '2', '-extfile', ext], **quiet)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    context.set_alpn_protocols(['http/1.1'])
    return context


def b64(obj):
    return base64.urlsafe_b64encode(json.dumps(obj).encode()).rstrip(b'=').decode()


def jwt(claims):
    return b64({'alg': 'none', 'typ': 'JWT'}) + '.' + b64(claims) + '.sig'


def refresh(tool, body):
    try:
        token = json.loads(body).get('refresh_token')
    except ValueError:
        token = None
    with lock:
        fresh = bool(token) and token not in used
        if fresh:
            used.add(token)
            issued[0] += 1
            n = issued[0]
    if not fresh:
        emit({'tool': tool, 'token': token, 'ok': False})
        if tool == 'codex':
            return 401, {'error': {'message': 'Your refresh token has already been used to generate a new '
                                   'access token. Please try signing in again.',
                                   'type': 'invalid_request_error', 'code': 'refresh_token_reused'}}
        return 400, {'error': 'invalid_grant', 'error_description': 'Refresh token not found or invalid'}
    now = int(time.time())
    if tool == 'codex':
        auth = {'chatgpt_account_id': 'acct-1', 'chatgpt_plan_type': 'plus', 'chatgpt_user_id': 'user-1'}
        access = jwt({'exp': now + 3600, 'iat': now, 'https://api.openai.com/auth': auth, 'n': n})
        answer = {'id_token': jwt({'email': 'user@example.com', 'exp': now + 3600, 'iat': now,
                                   'https://api.openai.com/auth': auth}),
                  'access_token': access, 'refresh_token': 'rt-%d' % n}
    else:
        access = 'sk-ant-oat01-%d' % n
        answer = {'token_type': 'Bearer', 'access_token': access, 'refresh_token': 'sk-ant-ort01-%d' % n,
                  'expires_in': 28800, 'scope': 'user:inference user:profile user:sessions:claude_code',
                  'account': {'uuid': 'account-1', 'email_address': 'user@example.com'},
                  'organization': {'uuid': 'organization-1', 'name': 'Stand-in'}}
    with lock:
        if holding[0] and not held_tokens:
            held_tokens.add(access)
    emit({'tool': tool, 'token': token, 'ok': True, 'issued': answer['refresh_token']})
    return 200, answer


def read_request(stream):
    line = stream.readline()
    if not line:
        return None
    headers = {}
    while True:
        header = stream.readline()
        if header in (b'\r\n', b'\n', b''):
            break
        name, _, value = header.decode('latin-1').partition(':')
        headers[name.strip().lower()] = value.strip()
    body = stream.read(int(headers['content-length'])) if 'content-length' in headers else b''
    return line.decode('latin-1').split(' '), headers, body


def answer(stream, status, obj, close=False):
    body = json.dumps(obj).encode()
    stream.write(b'HTTP/1.1 %d Stand-in\r\nContent-Type: application/json\r\nContent-Length: %d\r\n'
                 b'Connection: %s\r\n\r\n' % (status, len(body), b'close' if close else b'keep-alive') + body)
    stream.flush()


def serve(stream, tool, first=None):
    while True:
        request = first or read_request(stream)
        first = None
        if not request:
            return
        (method, path, *_), headers, body = request
        if method == 'POST' and path.split('?')[0].endswith('/oauth/token'):
            status, obj = refresh(tool, body)
            answer(stream, status, obj)
            continue
        # The sign-in's own requests (Claude Code's profile) are answered: the tool takes them while
        # it holds its refresh lock.
        bearer = headers.get('authorization', '').partition(' ')[2]
        with lock:
            while bearer in held_tokens and '/oauth/' not in path:
                lock.wait()
        if tool == 'codex':
            answer(stream, 400, {'error': {'message': 'stand-in', 'type': 'invalid_request_error'}}, close=True)
        else:
            answer(stream, 404, {'type': 'error', 'error': {'type': 'not_found_error', 'message': 'stand-in'}})


def handle(connection, context):
    try:
        stream = connection.makefile('rwb')
        request = read_request(stream)
        if not request:
            return
        (method, target, *_), _, _ = request
        if method != 'CONNECT':
            serve(stream, 'codex', request)
            return
        host = target.rpartition(':')[0]
        if not any(host == h or (h.startswith('.') and host.endswith(h)) for h in TOOL_HOSTS):
            stream.write(b'HTTP/1.1 403 Stand-in\r\nContent-Length: 0\r\n\r\n')
            stream.flush()
            return
        stream.write(b'HTTP/1.1 200 Connection established\r\n\r\n')
        stream.flush()
        secure = context.wrap_socket(connection, server_side=True)
        serve(secure.makefile('rwb'), 'codex' if host.endswith('chatgpt.com') or host.endswith('openai.com')
              else 'claude')
    except (OSError, ValueError, ssl.SSLError):
        pass
    finally:
        try:
            connection.close()
        except OSError:
            pass


def commands():
    for line in sys.stdin:
        with lock:
            if line.strip() == 'hold':
                holding[0] = True
            elif line.strip() == 'release':
                holding[0] = False
                held_tokens.clear()
                lock.notify_all()


def main():
    context = make_authority()
    listener = socket.socket()
    listener.bind((ADDRESS, 0))
    listener.listen(64)
    emit({'port': listener.getsockname()[1]})
    threading.Thread(target=commands, daemon=True).start()
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=handle, args=(connection, context), daemon=True).start()


main()
