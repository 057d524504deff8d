#!/bin/sh
# Calibrates the model on the snowy example (snowy.csv, made by
# make_snowy_example.py) with and without the snow routine: the same
# search, the same seed and budget, calibration from October 2019 to
# September 2021 after the first nine months as warm-up, validation from
# October 2021 to the end of 2022. Writes its files to build/snowy-run/.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
fit=${TAMRU_FIT_BINARY:-$here/../build/fit/tamru-fit}
out=$here/../build/snowy-run
mkdir -p "$out"
for snow in "" --snow; do
  name=${snow:+with-snow}
  name=${name:-without-snow}
  echo "== $name"
  "$fit" calibrate $snow --forcing "$here/snowy.csv" \
    --period 2019-10-01/2021-09-30 --validation 2021-10-01/2022-12-31 \
    --budget "${BUDGET:-4000}" --seed 1 -q --output "$out/$name.txt" |
    grep -E '^(calibration|validation)|^  (NSE|KGE) '
done
