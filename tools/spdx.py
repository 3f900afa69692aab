#!/usr/bin/env python3
"""Writes the release's bill of materials, an SPDX 2.3 document in JSON.

usage: spdx.py VERSION COMMIT DIST MATERIALS COPYRIGHT

It names the source release of DIST (sphere-VERSION.tar.gz), which every
other file is generated from, each file of DIST (the packages and archives),
with its SHA-256, and the libraries linked into its program, each a Debian
package with its version, source package and licence: MATERIALS holds a row
per library and released file, tab-separated (released file, STATIC_LINK or
DYNAMIC_LINK, library file, package, architecture, version, source package,
source version), as tools/release found them in the links. One link of a
released file to a package is one relationship, however many of its library
files it took. The licences are those of the table in COPYRIGHT (the Debian
copyright file's comment): a source package's name, or a pattern of it, and
an SPDX license expression. The document's time is
SOURCE_DATE_EPOCH and its namespace is named by the commit, so that the same
commit gives the same bytes.
"""
import fnmatch
import hashlib
import json
import os
import re
import sys
import time
from urllib.parse import quote


def spdx_id(*parts):
    return "SPDXRef-" + re.sub(r"[^A-Za-z0-9.-]", "-", "-".join(parts))


def sha256(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def licences(copyright_file):
    """The (pattern, SPDX expression) rows of the copyright file's table."""
    rows = []
    with open(copyright_file) as text:
        for line in text:
            match = re.match(r"^   (\S+) +(\S.*\S)$", line)
            if match:
                rows.append(match.groups())
    return rows


def licence(rows, source):
    for pattern, expression in rows:
        if fnmatch.fnmatchcase(source, pattern):
            return expression
    raise SystemExit(f"the copyright file names no licence for the source package {source}")


def main():
    version, commit, dist, materials, copyright_file = sys.argv[1:]
    licence_rows = licences(copyright_file)
    tarball = f"sphere-{version}.tar.gz"
    created = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"])))
    released = sorted(name for name in os.listdir(dist)
                      if name.endswith((".deb", ".tar.gz", ".zip")) and name != tarball)
    with open(materials) as rows:
        links = sorted({tuple(line.rstrip("\n").split("\t")) for line in rows if line.strip()})

    source_id = spdx_id("sphere-source")
    packages = [{
        "SPDXID": source_id,
        "name": "sphere",
        "versionInfo": version,
        "packageFileName": tarball,
        "supplier": "NOASSERTION",
        "downloadLocation": "NOASSERTION",
        "sourceInfo": f"the git commit {commit}",
        "filesAnalyzed": False,
        "checksums": [{"algorithm": "SHA256", "checksumValue": sha256(os.path.join(dist, tarball))}],
        "licenseConcluded": "MIT",
        "licenseDeclared": "MIT",
        "copyrightText": "2026 The sphere authors",
        "primaryPackagePurpose": "SOURCE",
    }]
    relationships = [{"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
                      "relatedSpdxElement": source_id}]
    for name in released:
        file_id = spdx_id("File", name)
        packages.append({
            "SPDXID": file_id,
            "name": name,
            "versionInfo": version,
            "packageFileName": name,
            "supplier": "NOASSERTION",
            "downloadLocation": "NOASSERTION",
            "filesAnalyzed": False,
            "checksums": [{"algorithm": "SHA256", "checksumValue": sha256(os.path.join(dist, name))}],
            "licenseConcluded": "NOASSERTION",
            "licenseDeclared": "NOASSERTION",
            "copyrightText": "NOASSERTION",
            "primaryPackagePurpose": "INSTALL" if name.endswith(".deb") else "ARCHIVE",
        })
        relationships.append({"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
                              "relatedSpdxElement": file_id})
        relationships.append({"spdxElementId": file_id, "relationshipType": "GENERATED_FROM",
                              "relatedSpdxElement": source_id})

    libraries = {}
    linked = {}
    for name, how, library, package, arch, package_version, source, source_version in links:
        library_id = spdx_id("Library", package, arch, package_version)
        expression = licence(licence_rows, source)
        if library_id not in libraries:
            libraries[library_id] = {
                "SPDXID": library_id,
                "name": package,
                "versionInfo": package_version,
                "supplier": "Organization: Debian",
                "downloadLocation": "NOASSERTION",
                "sourceInfo": f"built from the Debian source package {source} {source_version}",
                "filesAnalyzed": False,
                "licenseConcluded": expression,
                "licenseDeclared": expression,
                "copyrightText": "NOASSERTION",
                "primaryPackagePurpose": "LIBRARY",
                "externalRefs": [{
                    "referenceCategory": "PACKAGE-MANAGER",
                    "referenceType": "purl",
                    "referenceLocator": f"pkg:deb/debian/{package}@{quote(package_version, safe='')}"
                                        f"?arch={arch}&upstream={quote(source, safe='')}",
                }],
            }
        linked.setdefault((spdx_id("File", name), how, library_id), set()).add(library)
    for (file_id, how, library_id), files in sorted(linked.items()):
        relationships.append({"spdxElementId": file_id, "relationshipType": how,
                              "relatedSpdxElement": library_id,
                              "comment": f"the program is linked with {', '.join(sorted(files))}"})
    packages.extend(libraries[key] for key in sorted(libraries))

    document = {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": f"sphere-{version}",
        "documentNamespace": f"https://sphere.example/spdx/sphere-{version}-{commit}",
        "creationInfo": {"created": created, "creators": ["Tool: sphere-tools-release"]},
        "packages": packages,
        "relationships": relationships,
    }
    json.dump(document, sys.stdout, indent=2, sort_keys=True)
    sys.stdout.write("\n")


main()
