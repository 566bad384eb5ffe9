// Release keys and signatures for the updater.
//
//   release_signer keygen SECRET_FILE PUBLIC_FILE
//     makes a key pair: the secret-key file (mode 0600, keep it out of the
//     repository) and the public key's Base64, the build's VARNOK_UPDATE_PUBKEY.
//   release_signer sign SECRET_FILE ARTEFACT TRUSTED_COMMENT
//     writes ARTEFACT.sig and prints its Base64, the manifest's `signature`.

#include "signing.hpp"

#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

void write_file(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
    out.close();
    chmod(path.c_str(), mode);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int usage() {
    std::cerr << "usage: release_signer keygen SECRET_FILE PUBLIC_FILE\n"
                 "       release_signer sign SECRET_FILE ARTEFACT TRUSTED_COMMENT\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace varnok::release;
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "keygen" && argc == 4) {
            const KeyPair keys = new_key_pair();
            umask(077);
            write_file(argv[2], secret_key_file(keys), 0600);
            write_file(argv[3], base64(public_key_file(keys)) + "\n", 0644);
            return 0;
        }
        if (command == "sign" && argc == 5) {
            const KeyPair keys = read_secret_key_file(read_file(argv[2]));
            const std::string signature = signature_file(keys, argv[3], argv[4]);
            write_file(std::string(argv[3]) + ".sig", signature, 0644);
            std::cout << base64(signature) << "\n";
            return 0;
        }
        return usage();
    } catch (const std::exception& error) {
        std::cerr << "release_signer: " << error.what() << "\n";
        return 1;
    }
}
