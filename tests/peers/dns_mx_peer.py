# A DNS stand-in for the mail tests on 127.0.0.1 (UDP): answers MX queries from a table given as
# arguments "domain=exchange", or "domain=!truncated" (an answer count of one with no record) and
# "domain=!lying" (a record whose length runs past the reply). Other names get no records. Prints
# its port.
import socket, struct, sys

table = dict(argument.split('=', 1) for argument in sys.argv[1:])

def name_bytes(name):
    return b''.join(bytes([len(label)]) + label.encode() for label in name.split('.') if label) + b'\0'

server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
server.bind(('127.0.0.1', 0))
print(server.getsockname()[1], flush=True)
while True:
    query, peer = server.recvfrom(512)
    if len(query) < 12:
        continue
    ident = query[:2]
    position, labels = 12, []
    while position < len(query) and query[position]:
        length = query[position]
        labels.append(query[position + 1:position + 1 + length].decode())
        position += 1 + length
    question = query[12:position + 5]
    domain = '.'.join(labels)
    entry = table.get(domain)
    header = ident + b'\x81\x80' + struct.pack('>HHHH', 1, 0 if entry is None else 1, 0, 0)
    answer = b''
    if entry == '!truncated':
        pass
    elif entry == '!lying':
        answer = b'\xc0\x0c' + struct.pack('>HHIH', 15, 1, 60, 200) + b'\0\x0a'
    elif entry is not None:
        rdata = b'\0\x0a' + name_bytes(entry)
        answer = b'\xc0\x0c' + struct.pack('>HHIH', 15, 1, 60, len(rdata)) + rdata
    server.sendto(header + question + answer, peer)
