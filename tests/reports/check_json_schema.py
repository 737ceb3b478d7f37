#!/usr/bin/env python3
"""Has the test program write its sample JSON results document, then checks
it against the published JSON Schema (draft 2020-12).

Usage: check_json_schema.py TEST_PROGRAM SCHEMA OUTPUT
Exit 0 when valid, 1 when not, 77 (skipped) without the jsonschema module.
"""
import json
import os
import subprocess
import sys


def main():
    program, schema_path, output = sys.argv[1:4]
    try:
        import jsonschema
    except ImportError:
        print("jsonschema module not installed: schema check skipped")
        return 77

    env = dict(os.environ, CORVALITES_JSON_SAMPLE=output)
    run = subprocess.run(
        [program, "--gtest_filter=JsonResultsSample.*"], env=env, check=False
    )
    if run.returncode != 0:
        print("the test program failed to write the sample document")
        return 1

    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    with open(output, encoding="utf-8") as f:
        document = json.load(f)

    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    errors = sorted(validator_class(schema).iter_errors(document), key=lambda e: list(e.path))
    for error in errors:
        print("/".join(str(p) for p in error.path) or "(document)", ":", error.message)
    if errors:
        return 1
    print("sample document matches", os.path.basename(schema_path))
    return 0


if __name__ == "__main__":
    sys.exit(main())
