#!/bin/sh
# Seeds for analysis_fuzz (see make_analysis_seeds.py), for callers that run
# seed scripts with sh. Usage: fuzz/make_analysis_seeds.sh <data directory> <corpus directory>
exec python3 "$(dirname "$0")/make_analysis_seeds.py" "$@"
