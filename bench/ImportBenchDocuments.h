#pragma once

#include <string>

// Generated import files shared by the import benchmarks.
namespace ImportBenchDocuments {

// An unencrypted Bitwarden export of `count` login items in one folder, each with a note, a custom field, a URI
// and a one-time password.
inline std::string bitwarden(int count)
{
    std::string json = R"({"encrypted": false, "folders": [{"id": "f1", "name": "Work"}], "items": [)";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        if (i > 0) {
            json += ",\n";
        }
        json += R"({"id": "id)" + n + R"(", "folderId": "f1", "type": 1, "name": "Entry )" + n +
                R"(", "notes": "line one\nline two", "favorite": false,
  "fields": [{"name": "PIN", "value": "1234", "type": 1, "linkedId": null}],
  "login": {"uris": [{"match": null, "uri": "https://site.example"}], "username": "user)" + n +
                R"(", "password": "pass", "totp": "JBSWY3DPEHPK3PXP"}})";
    }
    json += "]}";
    return json;
}

} // namespace ImportBenchDocuments
