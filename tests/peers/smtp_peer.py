# An SMTP peer for the mail tests, on 127.0.0.1: aiosmtpd with optional implicit TLS or STARTTLS,
# AUTH LOGIN for one user and XOAUTH2 for one token. Every message received goes into the output
# folder as a folder mN (the envelope, the greeting command, the raw message and what python's
# email parser made of it: headers, subject, the text part and each attachment's name, type and
# bytes), one file each. Prints its port.
#   smtp_peer.py OUT [--tls CERT KEY] [--starttls CERT KEY] [--login USER PASS] [--xoauth2 USER TOKEN]
#                [--reject ADDRESS] [--hostile greeting|endless|close-in-data|trickle]
# "trickle" sends its greeting a byte every 250 ms, then writes what the client sent after it (at
# most one line, within 2 s) to OUT/after-greeting.
import email, email.policy, os, socket, ssl, sys, threading, time

out = sys.argv[1]
args = sys.argv[2:]
options = {}
while args:
    name = args.pop(0)
    count = {'--tls': 2, '--starttls': 2, '--login': 2, '--xoauth2': 2, '--reject': 1, '--hostile': 1}[name]
    options[name] = args[:count]
    args = args[count:]

def free_port():
    probe = socket.socket()
    probe.bind(('127.0.0.1', 0))
    port = probe.getsockname()[1]
    probe.close()
    return port

def hostile(mode):
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(('127.0.0.1', 0))
    server.listen(4)
    print(server.getsockname()[1], flush=True)
    while True:
        conn, _ = server.accept()
        if mode == 'greeting':
            threading.Thread(target=lambda c=conn: (time.sleep(3600), c.close()), daemon=True).start()
            continue
        if mode == 'trickle':
            got = b''
            try:
                for byte in b'220 ready and waiting for you\r\n':
                    conn.sendall(bytes([byte]))
                    time.sleep(0.25)
                conn.settimeout(2)
                got = conn.recv(1000)
            except Exception:
                pass
            with open(os.path.join(out, 'after-greeting.tmp'), 'wb') as f:
                f.write(got)
            os.rename(os.path.join(out, 'after-greeting.tmp'), os.path.join(out, 'after-greeting'))
            conn.close()
            continue
        if mode == 'endless':
            try:
                conn.sendall(b'220 ready\r\n')
                conn.recv(1000)
                for _ in range(5000):
                    conn.sendall(b'250-more\r\n')
            except Exception:
                pass
            conn.close()
            continue
        try:
            f = conn.makefile('rb')
            conn.sendall(b'220 ready\r\n')
            while True:
                line = f.readline()
                if not line:
                    break
                if line.upper().startswith(b'DATA'):
                    conn.sendall(b'354 go\r\n')
                    f.readline()
                    break
                conn.sendall(b'250 ok\r\n')
            f.close()
        except Exception:
            pass
        conn.close()

if '--hostile' in options:
    hostile(options['--hostile'][0])
    sys.exit(0)

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword, SMTP

counter = [0]

class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if '--reject' in options and address == options['--reject'][0]:
            return '550 no such user'
        envelope.rcpt_tos.append(address)
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        parsed = email.message_from_bytes(raw, policy=email.policy.default)
        text = ''
        attachments = []
        for part in parsed.walk():
            if part.is_multipart():
                continue
            if part.get_filename() is not None:
                attachments.append((part.get_filename(), part.get_content_type(),
                                    part.get_payload(decode=True) or b''))
            elif not text:
                text = part.get_content()
        counter[0] += 1
        folder = os.path.join(out, 'tmp%d' % counter[0])
        os.mkdir(folder)
        files = {'from': envelope.mail_from, 'to': '\n'.join(envelope.rcpt_tos),
                 'hello': 'EHLO' if session.extended_smtp else 'HELO',
                 'tls': '1' if server.transport.get_extra_info('ssl_object') is not None else '0',
                 'auth': '1' if session.authenticated else '0',
                 'subject': str(parsed['Subject']), 'text': text,
                 'headers': ''.join('%s: %s\n' % (k, v) for k, v in parsed.items())}
        for name, value in files.items():
            with open(os.path.join(folder, name), 'w') as f:
                f.write(value)
        with open(os.path.join(folder, 'raw'), 'wb') as f:
            f.write(raw)
        for i, (name, kind, data) in enumerate(attachments):
            with open(os.path.join(folder, 'att%d.name' % i), 'w') as f:
                f.write(name + '\n' + kind)
            with open(os.path.join(folder, 'att%d' % i), 'wb') as f:
                f.write(data)
        os.rename(folder, os.path.join(out, 'm%d' % counter[0]))
        return '250 Message accepted'

    async def auth_XOAUTH2(self, server, args):
        if '--xoauth2' not in options or len(args) < 2:
            return AuthResult(success=False, handled=False)
        import base64
        user, token = options['--xoauth2']
        expected = 'user=%s\x01auth=Bearer %s\x01\x01' % (user, token)
        ok = base64.b64decode(args[1]).decode() == expected
        return AuthResult(success=ok, handled=False)

def authenticator(server, session, envelope, mechanism, auth_data):
    if '--login' not in options or not isinstance(auth_data, LoginPassword):
        return AuthResult(success=False, handled=False)
    user, password = options['--login']
    return AuthResult(success=auth_data.login.decode() == user and
                      auth_data.password.decode() == password, handled=False)

def context(pair):
    c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    c.load_cert_chain(pair[0], pair[1])
    return c

class PeerController(Controller):
    def factory(self):
        return SMTP(self.handler, hostname='peer.test', authenticator=authenticator,
                    auth_require_tls=False, auth_required=False,
                    require_starttls=False,
                    tls_context=context(options['--starttls']) if '--starttls' in options else None)

port = free_port()
controller = PeerController(Handler(), hostname='127.0.0.1', port=port,
                            ssl_context=context(options['--tls']) if '--tls' in options else None)
controller.start()
print(port, flush=True)
while True:
    time.sleep(3600)
