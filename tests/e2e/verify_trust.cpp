// verify_trust.exe: asks Windows whether a file's Authenticode signature is trusted, as
// Explorer and SmartScreen do (WinVerifyTrust, WINTRUST_ACTION_GENERIC_VERIFY_V2, no user
// interface, no revocation check). With --trust, the certificate (DER) is first added to the
// machine's trusted roots, so that a test's own root can stand for a real one.
//
//   verify_trust.exe [--trust ROOT.cer] FILE
// Prints the result code; status 0 trusted, 1 not trusted, 2 usage or a root not added.
#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool TrustRoot(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    std::vector<BYTE> der;
    for (int c; (c = std::fgetc(file)) != EOF;)
        der.push_back(static_cast<BYTE>(c));
    std::fclose(file);
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
    if (store == nullptr)
        return false;
    const BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(),
                                                        static_cast<DWORD>(der.size()),
                                                        CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    return added != FALSE;
}

} // namespace

int main(int argc, char** argv) {
    int next = 1;
    if (argc == 4 && std::strcmp(argv[1], "--trust") == 0) {
        if (!TrustRoot(argv[2])) {
            std::fprintf(stderr, "verify_trust: cannot add %s to the trusted roots (%lu)\n",
                         argv[2], GetLastError());
            return 2;
        }
        next = 3;
    }
    if (next != argc - 1) {
        std::fprintf(stderr, "usage: verify_trust [--trust ROOT.cer] FILE\n");
        return 2;
    }
    wchar_t path[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, argv[next], -1, path, MAX_PATH);
    WINTRUST_FILE_INFO file = {};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path;
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    std::printf("WinVerifyTrust: 0x%08lx\n", static_cast<unsigned long>(result));
    return result == ERROR_SUCCESS ? 0 : 1;
}
