#!/usr/bin/python3
"""A fake OAuth provider for tests, over TLS on 127.0.0.1: authorisation pages, token endpoints,
the Graph "me" request and the Gmail send, for both the Microsoft and the Google paths.

Usage: oauth_provider.py STATE LOG CERT KEY

Prints its port on the first line of its output once it accepts connections. STATE is a JSON file
read again before every reply; LOG gets one JSON object per line for every request: "method",
"path", "headers" (a name -> value map) and "body".

Paths:
  GET  /consumers/oauth2/v2.0/authorize, /o/oauth2/v2/auth   302 to the query's "redirect_uri" with
       a new code and the query's "state" (the code remembers the challenge and redirect_uri)
  POST /consumers/oauth2/v2.0/token, /token                    the token reply
  GET  /v1.0/me                                                200 for a bearer token in
       "graph_tokens", else 401
  POST /gmail/v1/users/me/messages/send                        "gmail_status" with "gmail_reply"

State (every key optional):
  "access_token", "refresh_token", "expires_in", "scope": what a token reply holds
  "token_mode": "ok" (a Content-Length reply), "chunked", "truncated" (half the JSON),
                "invalid" (no JSON), "no_refresh" (no "refresh_token"), "stall" (no reply),
                "status400" (an error reply)
  "redirect_mode": "ok", "error" (error=access_denied beside the code), "other_state", "no_code"
  "graph_tokens": [tokens Graph accepts]
  "gmail_status", "gmail_reply": the Gmail send's status and body
A code exchange whose code_verifier does not match the code's challenge, or whose redirect_uri
differs, gets 400 {"error": "invalid_grant"}.
"""
import base64
import hashlib
import json
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler

STATE_PATH, LOG_PATH, CERT, KEY = sys.argv[1:5]
LOCK = threading.Lock()
CODES = {}  # code -> (challenge, redirect_uri)


def state():
    try:
        with open(STATE_PATH) as source:
            return json.load(source)
    except (OSError, ValueError):
        return {}


def log(entry):
    with LOCK:
        with open(LOG_PATH, 'a') as out:
            out.write(json.dumps(entry) + '\n')


def challenge_of(verifier):
    digest = hashlib.sha256(verifier.encode()).digest()
    return base64.urlsafe_b64encode(digest).decode().rstrip('=')


class Handler(BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.0'

    def log_message(self, *args):
        pass

    def raw(self, status, body, content_type='application/json', chunked=False, version='1.1',
            extra=''):
        head = 'HTTP/%s %d X\r\nContent-Type: %s\r\n%s' % (version, status, content_type, extra)
        data = body.encode()
        if chunked:
            out = head + 'Transfer-Encoding: chunked\r\n\r\n'
            payload = b''
            for start in range(0, len(data), 7):
                piece = data[start:start + 7]
                payload += b'%x\r\n' % len(piece) + piece + b'\r\n'
            payload += b'0\r\n\r\n'
            self.wfile.write(out.encode() + payload)
        else:
            out = head + 'Content-Length: %d\r\nConnection: close\r\n\r\n' % len(data)
            self.wfile.write(out.encode() + data)
        self.wfile.flush()
        self.close_connection = True

    def record(self, body):
        log({'method': self.command, 'path': self.path, 'headers': dict(self.headers.items()),
             'body': body})

    def do_GET(self):
        self.record('')
        data = state()
        parsed = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(parsed.query)
        if parsed.path in ('/consumers/oauth2/v2.0/authorize', '/o/oauth2/v2/auth'):
            redirect = query.get('redirect_uri', [''])[0]
            given_state = query.get('state', [''])[0]
            with LOCK:
                code = '4/0Ab%d-code/with+marks' % (len(CODES) + 1)
                CODES[code] = (query.get('code_challenge', [''])[0], redirect)
            mode = data.get('redirect_mode', 'ok')
            params = {'code': code, 'state': given_state}
            if mode == 'error':
                params['error'] = 'access_denied'
            elif mode == 'other_state':
                params['state'] = 'forged'
            elif mode == 'no_code':
                del params['code']
            location = redirect + '?' + urllib.parse.urlencode(params)
            self.raw(302, '', 'text/html', extra='Location: %s\r\n' % location)
        elif parsed.path == '/v1.0/me':
            auth = self.headers.get('Authorization', '')
            if auth.startswith('Bearer ') and auth[7:] in data.get('graph_tokens', []):
                self.raw(200, '{"displayName": "Typist"}', version='1.0')
            else:
                self.raw(401, '{"error": "InvalidAuthenticationToken"}', version='1.0')
        else:
            self.raw(404, '', 'text/plain')

    def do_POST(self):
        length = int(self.headers.get('Content-Length', '0'))
        body = self.rfile.read(length).decode('latin-1')
        self.record(body)
        data = state()
        path = urllib.parse.urlsplit(self.path).path
        if path in ('/consumers/oauth2/v2.0/token', '/token'):
            self.token(data, dict(urllib.parse.parse_qsl(body, keep_blank_values=True)))
        elif path == '/gmail/v1/users/me/messages/send':
            self.raw(data.get('gmail_status', 200),
                     data.get('gmail_reply', '{"id": "1", "labelIds": ["SENT"]}'), version='1.0')
        else:
            self.raw(404, '', 'text/plain')

    def token(self, data, form):
        if form.get('grant_type') == 'authorization_code':
            with LOCK:
                challenge, redirect = CODES.pop(form.get('code', ''), (None, None))
            if (challenge is None or challenge_of(form.get('code_verifier', '')) != challenge or
                    form.get('redirect_uri') != redirect):
                self.raw(400, '{"error": "invalid_grant"}')
                return
        mode = data.get('token_mode', 'ok')
        reply = {'access_token': data.get('access_token', 'access-1'),
                 'expires_in': data.get('expires_in', 3600),
                 'token_type': 'Bearer'}
        if mode != 'no_refresh':
            reply['refresh_token'] = data.get('refresh_token', 'refresh-1')
        if 'scope' in data:
            reply['scope'] = data['scope']
        text = json.dumps(reply)
        if mode == 'stall':
            time.sleep(60)
        elif mode == 'status400':
            self.raw(400, '{"error": "invalid_grant"}')
        elif mode == 'truncated':
            self.raw(200, text[:len(text) // 2])
        elif mode == 'invalid':
            self.raw(200, '<html>not json</html>')
        else:
            self.raw(200, text, chunked=(mode == 'chunked'))


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True

    def get_request(self):
        connection, address = super().get_request()
        return CONTEXT.wrap_socket(connection, server_side=True,
                                   do_handshake_on_connect=False), address

    def handle_error(self, request, client_address):
        pass  # a client that went away is no error of the server


CONTEXT = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
CONTEXT.load_cert_chain(CERT, KEY)

if __name__ == '__main__':
    server = Server(('127.0.0.1', 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()
