#!/usr/bin/env bash
# Entry of `make bench`: every benchmark, one after another; each prints its figures.
# The launcher benchmark listens on 127.0.0.1:38421 to :38423.
set -euo pipefail
cd "$(dirname "$0")/.."

./bench/launcher/run.sh
node bench/client/interaction.mjs
node bench/client/exports.mjs
node bench/client/backup.mjs
node bench/client/intake.mjs
node bench/client/render-scaling.mjs
node bench/naming.mjs
node bench/client/save.mjs
node bench/client/phases.mjs
node bench/client/capacity.mjs
node bench/client/fullbackup.mjs
