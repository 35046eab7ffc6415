#pragma once
// A minisign key and two signatures of one manifest (shared by the backend
// tests and the signature fuzzer, which must not accept anything else).
#include <string>

namespace brek::test {

// Signatures made with a throwaway key by Debian's minisign, of kSigned.
inline const std::string kSigned = "version=1.0.0\r\nBrekmoor|http://127.0.0.1/files/brekmoor|00\r\n";
inline const std::string kFixtureKey = "RWSy/u1gqgg9k9TgTKQJNf3KR+pFOVLRHqCesrhiywen6qooIa9hVCMh";
inline const std::string kPrehashed =
    "untrusted comment: signature from minisign secret key\n"
    "RUSy/u1gqgg9k19Pd7u17RNZhrbhYH9kx0k7OxMtfIIG/uV/zIpSF9dvExRqNSN4cZ65XL5i6uNyjoItUmCNDjpgl2kwkUABoQQ=\n"
    "trusted comment: fixture prehashed\n"
    "Tp9/+ZGeItdB8l73ZDzUEs2VWIWvYi/8ZKRQQkvrvBihiKZFQJHM9LZ9pgx0cxfGpiJRwwlabP7tRM7saarfBA==\n";
inline const std::string kLegacy =
    "untrusted comment: signature from minisign secret key\n"
    "RWSy/u1gqgg9k58xqbvZtQHcsfgOpY6cQXTptGaDkbzCJ4GtbMY5v+BN1IzK8h9i+iFaSpG2/gnIyG3Fw4fdTBFqvwp6cFbsfgE=\n"
    "trusted comment: fixture legacy\n"
    "6ZAT+SzDpCwesIrFaK942emUMMt2H/faMxMN4zZukNRubU6LlrtqWokQJXOq23Nojil2loQxgDu5C3liVPRiDg==\n";

}  // namespace brek::test
