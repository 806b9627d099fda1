#!/usr/bin/python3
"""The user's browser in sign-in tests: opens URL (trusting the test CA in CAFILE), follows the
provider's redirect to the program's loopback listener as a browser would, and prints the status
and body of the last reply.

Usage: oauth_browser.py URL CAFILE
"""
import ssl
import sys
import urllib.request

url, ca_file = sys.argv[1], sys.argv[2]
opener = urllib.request.build_opener(
    urllib.request.ProxyHandler({}),
    urllib.request.HTTPSHandler(context=ssl.create_default_context(cafile=ca_file)))
try:
    with opener.open(url, timeout=30) as reply:
        print(reply.status, reply.read().decode(errors='replace'), flush=True)
except Exception as error:  # the test reads what happened
    print('failed', error, flush=True)
