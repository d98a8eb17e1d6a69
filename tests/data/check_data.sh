#!/usr/bin/env bash
# Checks the generated dictionaries and the settings files in a program folder.
#   check_data.sh <sqlite3> <program folder> [extra dictionary...]
# Prints one line per problem and exits non-zero when there is any.
set -uo pipefail

SQLITE3=$1
BIN=$2
shift 2
EXTRA=("$@")

problems=0
fail() { echo "FAIL: $*"; problems=$((problems + 1)); }

q() { "$SQLITE3" -readonly -batch -noheader "$1" "$2"; }

# Objects the program reads, writes or treats specially, with their Size.
REQUIRED="
100000 20  100100 08  100800 08  100900 08  100A00 08  101001 20  101800 08
101801 20  101802 20  101803 20  101804 20  1F5101 08  1F5601 20
201001 10  201002 10  201003 10  201004 10  201005 10  201006 10  201007 10
201008 10  201009 10  20100A 10  20100B 10  20100D 10  20100E 10  20100F 10
201010 10  201011 10  201012 10  201013 10  201014 10
230001 20  230002 20  230003 20  230004 20  230005 20  230006 20  230007 08
230008 10  230009 10  23000A 10  23000B 08  23000C 20  23000D 20  23000E 20
230010 08  260100 10  260200 10  260501 10  260504 10  268000 10
2F8000 08  2F8100 08  2FF001 08  2FF003 08  2FFF00 10
604000 10  604100 10  606000 08  606100 08  606300 20  606400 20  606C00 20
607800 10  607A00 20  60F611 10  60F613 10  60F91A 10  641003 20  64100C 10
64100D 08  651003 10  304007 10  1A0001 20
"
for rec in 1 2 3 4 5 6 7 8; do
  for f in 01 02 03 04 05 06 07 08; do
    case $f in 01|02|03|04|05|08) size=10 ;; 06) size=08 ;; 07) size=20 ;; esac
    REQUIRED+=" 261$((rec - 1))$f $size"
  done
done

required_values() {
  local sep="" out=""
  set -- $REQUIRED
  while [ $# -ge 2 ]; do
    out+="$sep('$1','$2')"; sep=","
    shift 2
  done
  echo "$out"
}

check_dictionary() {
  local db=$1 full=$2
  local name; name=$(basename "$db")
  if [ ! -f "$db" ]; then fail "$name: missing"; return; fi

  [ "$(q "$db" "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='Sheet1'")" = 1 ] \
    || { fail "$name: no table Sheet1"; return; }

  local columns
  columns=$(q "$db" "SELECT group_concat(name || ':' || type, ' ') FROM pragma_table_info('Sheet1')")
  [ "$columns" = "Index:TEXT SubIndex:TEXT DataType:TEXT Attribute:TEXT Size:TEXT ObjectNameCh:TEXT CommentCh:TEXT ObjectName:TEXT Comment:TEXT Modbus:TEXT Formula:TEXT" ] \
    || fail "$name: columns are $columns"

  local bad
  bad=$(q "$db" "SELECT rowid FROM Sheet1 WHERE \"Index\" IS NULL OR \"Index\" = ''
                 OR SubIndex IS NULL OR DataType IS NULL OR Attribute IS NULL OR Size IS NULL
                 OR ObjectNameCh IS NULL OR CommentCh IS NULL OR ObjectName IS NULL OR Comment IS NULL
                 OR Modbus IS NULL OR Modbus = '' OR Formula IS NULL LIMIT 5")
  [ -z "$bad" ] || fail "$name: rows with NULL or empty cells: $bad"

  bad=$(q "$db" "SELECT \"Index\" || SubIndex FROM Sheet1 GROUP BY 1 HAVING count(*) > 1 LIMIT 5")
  [ -z "$bad" ] || fail "$name: repeated objects: $bad"

  # A name must lead back to one object, whichever language it is in.
  bad=$(q "$db" "SELECT n FROM (SELECT ObjectNameCh n, \"Index\" || SubIndex od FROM Sheet1
                                UNION SELECT ObjectName, \"Index\" || SubIndex FROM Sheet1)
                 GROUP BY n HAVING count(*) > 1 LIMIT 5")
  [ -z "$bad" ] || fail "$name: names used by several objects: $bad"

  bad=$(q "$db" "SELECT ObjectName FROM Sheet1 WHERE instr(ObjectName, ',') > 0 OR ObjectName = '' OR ObjectNameCh = '' LIMIT 5")
  [ -z "$bad" ] || fail "$name: bad names: $bad"

  bad=$(q "$db" "SELECT \"Index\" || SubIndex || ' ' || DataType || ' ' || Size FROM Sheet1 WHERE Size IS NOT
                   CASE DataType WHEN 'Unsigned8' THEN '08' WHEN 'Integer8' THEN '08' WHEN 'Visible String' THEN '08'
                                 WHEN 'Unsigned16' THEN '10' WHEN 'Integer16' THEN '10'
                                 WHEN 'Unsigned32' THEN '20' WHEN 'Integer32' THEN '20' END LIMIT 5")
  [ -z "$bad" ] || fail "$name: unknown type or Size not matching it: $bad"

  bad=$(q "$db" "SELECT \"Index\" || SubIndex FROM Sheet1 WHERE
                   (DataType = 'Visible String' AND (Formula <> '[String]' OR instr(Attribute, 'W') > 0))
                   OR (DataType <> 'Visible String' AND (Formula NOT LIKE '[%' OR instr(Formula, '[String]') > 0)) LIMIT 5")
  [ -z "$bad" ] || fail "$name: formula not fitting the type: $bad"

  # Expressions write the value as "(N)", have no other capital N and never "Math.".
  bad=$(q "$db" "WITH RECURSIVE l(od, line, rest) AS (
                   SELECT \"Index\" || SubIndex, '', Formula || char(10) FROM Sheet1
                   UNION ALL
                   SELECT od, substr(rest, 1, instr(rest, char(10)) - 1), substr(rest, instr(rest, char(10)) + 1)
                   FROM l WHERE rest <> '')
                 SELECT DISTINCT od FROM l
                 WHERE instr(line, 'Math.') > 0
                    OR instr(replace(substr(line, instr(line, ']') + 1), '(N)', ''), 'N') > 0 LIMIT 5")
  [ -z "$bad" ] || fail "$name: expressions with a bare N or Math.: $bad"

  [ "$(q "$db" "SELECT count(*) FROM Sheet1 WHERE Formula GLOB '*[[][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]]*'")" -gt 0 ] \
    || fail "$name: no formula input [IIIISSLL]"

  if [ "$full" = 1 ]; then
    bad=$(q "$db" "WITH req(od, size) AS (VALUES $(required_values))
                   SELECT req.od || ' wants ' || req.size || ' has ' || ifnull(s.Size, 'nothing')
                   FROM req LEFT JOIN Sheet1 s ON s.\"Index\" || s.SubIndex = req.od
                   WHERE s.Size IS NOT req.size")
    [ -z "$bad" ] || fail "$name: required objects: $(echo $bad)"

    # error words: every bit described by a line "<bit>:<description>(...)" in both languages
    local od column bits
    for od in 260100 260200; do
      for column in Comment CommentCh; do
        bits=$(q "$db" "SELECT $column FROM Sheet1 WHERE \"Index\" || SubIndex = '$od'" |
               grep ':' | grep -E '^[^:]*[0-9]' | sed -E 's/^[^0-9]*([0-9]+).*/\1/' | sort -un | tr '\n' ' ')
        [ "$bits" = "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 " ] || fail "$name: $column of $od describes bits $bits"
      done
    done

    [ "$(q "$db" "SELECT count(*) FROM Sheet1 WHERE Modbus <> 'N'")" -ge 10 ] \
      || fail "$name: fewer than 10 objects with a Modbus address"
  fi
}

check_dictionary "$BIN/vorin.dat3" 1
check_dictionary "$BIN/vorin_RX1Y8.dat3" 1
for db in "${EXTRA[@]}"; do
  check_dictionary "$db" 0
done
if [ -f "$BIN/vorin.dat3" ] && [ -f "$BIN/vorin_RX1Y8.dat3" ] && cmp -s "$BIN/vorin.dat3" "$BIN/vorin_RX1Y8.dat3"; then
  fail "vorin_RX1Y8.dat3 does not differ from vorin.dat3"
fi

# Oscilloscope.ini: groups [trigger] and [channel], keys 1..N in order, each an object of
# 8, 16 or 32 bits in the dictionary.
osc="$BIN/sys/Oscilloscope.ini"
if [ ! -f "$osc" ]; then
  fail "sys/Oscilloscope.ini missing"
else
  for group in trigger channel; do
    entries=$(awk -v g="[$group]" '/^\[/ { in_group = ($0 == g); next } in_group { print }' "$osc")
    [ -n "$entries" ] || fail "Oscilloscope.ini: group [$group] empty or missing"
    n=0
    while IFS= read -r line; do
      n=$((n + 1))
      [[ "$line" =~ ^([0-9]+)=([0-9A-Fa-f]{6})$ ]] || { fail "Oscilloscope.ini [$group]: bad line '$line'"; continue; }
      [ "${BASH_REMATCH[1]}" = "$n" ] || fail "Oscilloscope.ini [$group]: key ${BASH_REMATCH[1]} where $n belongs"
      od=$(echo "${BASH_REMATCH[2]}" | tr a-f A-F)
      type=$(q "$BIN/vorin.dat3" "SELECT DataType FROM Sheet1 WHERE \"Index\" || SubIndex = '$od'")
      case $type in
        Unsigned*|Integer*) ;;
        *) fail "Oscilloscope.ini [$group]: $od is not a numeric object of the dictionary ($type)" ;;
      esac
    done <<< "$entries"
  done
fi

# DigitIOSettings: UTF-8 lines, no empty line, [DigitIN] then [DigitOUT], entries Name/HEX,
# names unique per section, the same codes in the same order in both languages.
digit_codes() {
  local file=$1 section="" line
  declare -A seen=()
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in
      "") fail "$(basename "$file"): empty line" ;;
      *$'\r'*) fail "$(basename "$file"): carriage return in '$line'" ;;
      "[DigitIN]") section=IN ;;
      "[DigitOUT]") section=OUT ;;
      *)
        [ -n "$section" ] || fail "$(basename "$file"): entry before [DigitIN]"
        if [[ "$line" =~ ^([^/]+)/([0-9A-F]{4})$ ]]; then
          [ -z "${seen[$section/${BASH_REMATCH[1]}]:-}" ] || fail "$(basename "$file"): name '${BASH_REMATCH[1]}' twice"
          seen[$section/${BASH_REMATCH[1]}]=1
          echo "$section ${BASH_REMATCH[2]}"
        else
          fail "$(basename "$file"): bad entry '$line'"
        fi ;;
    esac
  done < "$file"
}
en="$BIN/sys/DigitIOSettings_EN.ini"
cn="$BIN/sys/DigitIOSettings_CN.ini"
for f in "$en" "$cn"; do
  [ -f "$f" ] || { fail "$(basename "$f") missing"; continue; }
  iconv -f UTF-8 -t UTF-8 "$f" > /dev/null 2>&1 || fail "$(basename "$f") is not UTF-8"
  [ "$(head -n 1 "$f")" = "[DigitIN]" ] || fail "$(basename "$f") does not start with [DigitIN]"
  [ "$(grep -c '^\[DigitOUT\]$' "$f")" = 1 ] || fail "$(basename "$f") needs one [DigitOUT]"
done
if [ -f "$en" ] && [ -f "$cn" ]; then
  codes_en=$(digit_codes "$en")
  codes_cn=$(digit_codes "$cn")
  echo "$codes_en" | grep -q '^FAIL' && { echo "$codes_en" | grep '^FAIL'; problems=$((problems + 1)); }
  echo "$codes_cn" | grep -q '^FAIL' && { echo "$codes_cn" | grep '^FAIL'; problems=$((problems + 1)); }
  [ "$codes_en" = "$codes_cn" ] || fail "DigitIOSettings: EN and CN codes differ"
  echo "$codes_en" | grep -q '^IN ' || fail "DigitIOSettings: no inputs"
  # plain codes (below 5000h) share no bit; group codes (8000h up) share no bit 0-11 within a group
  declare -A used=()
  while read -r section code; do
    [[ "$section" =~ ^(IN|OUT)$ ]] || continue
    value=$((16#$code))
    if [ "$value" -lt $((16#5000)) ]; then key="$section/plain" bits=$value
    elif [ "$value" -ge $((16#8000)) ]; then key="$section/$((value >> 12))" bits=$((value & 16#0FFF))
    else fail "DigitIOSettings: code $code in the open range 5000h-7FFFh"; continue
    fi
    [ $(( ${used[$key]:-0} & bits )) -eq 0 ] || fail "DigitIOSettings: $section code $code shares a bit with another code"
    used[$key]=$(( ${used[$key]:-0} | bits ))
  done <<< "$codes_en"
  echo "$codes_en" | grep -q '^OUT ' || fail "DigitIOSettings: no outputs"
fi

# Table templates: one per table name, "[<name>]" then keys 1..n in order, each six hex
# digits naming an object of both shipped dictionaries, a final line break and nothing else.
TABLES="BasicOperation PositionLoop VelocityLoop CurrentLoop PulseMode AnalogVelocityMode
DINPositionMode DINVelocityMode HomingMode AutoTuning AutoReverse AnalogTorqueMode
DriverConfiguration MotorSettings ECANSettings F002 F003 F004 F005 DriverProperties
RPDO1 RPDO2 RPDO3 RPDO4 RPDO5 RPDO6 RPDO7 RPDO8 TPDO1 TPDO2 TPDO3 TPDO4 TPDO5 TPDO6 TPDO7 TPDO8"
template_count=0
for table in $TABLES; do
  t="$BIN/sys/$table.ini"
  [ -f "$t" ] || { fail "sys/$table.ini missing"; continue; }
  template_count=$((template_count + 1))
  [ "$(tail -c 1 "$t" | od -An -tx1 | tr -d ' ')" = 0a ] || fail "$table.ini: no final line break"
  grep -q $'\r' "$t" && fail "$table.ini: carriage return"
  [ "$(head -n 1 "$t")" = "[$table]" ] || fail "$table.ini: first line is not [$table]"
  n=0
  ods=()
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    [[ "$line" =~ ^([0-9]+)=([0-9A-F]{6})$ ]] || { fail "$table.ini: bad line '$line'"; continue; }
    [ "${BASH_REMATCH[1]}" = "$n" ] || fail "$table.ini: key ${BASH_REMATCH[1]} where $n belongs"
    ods+=("${BASH_REMATCH[2]}")
  done < <(tail -n +2 "$t")
  [ "$n" -gt 0 ] || fail "$table.ini: no rows"
  for db in "$BIN/vorin.dat3" "$BIN/vorin_RX1Y8.dat3"; do
    [ -f "$db" ] || continue
    for od in "${ods[@]}"; do
      [ "$(q "$db" "SELECT count(*) FROM Sheet1 WHERE \"Index\" || SubIndex = '$od'")" = 1 ] \
        || fail "$table.ini: $od is not in $(basename "$db")"
    done
  done
done
[ "$template_count" = 36 ] || fail "$template_count of 36 table templates present"
grep -qx '1=606000' "$BIN/sys/BasicOperation.ini" 2>/dev/null || fail "BasicOperation.ini: 606000 is not its first row"
for m in 0 1 2 3 4 5 6 7; do
  r="$BIN/sys/RPDO$((m + 1)).ini"
  want="140${m}01 140${m}02"; for s in 0 1 2 3 4 5 6 7 8; do want+=" 160${m}0$s"; done
  [ "$(tail -n +2 "$r" 2>/dev/null | cut -d= -f2 | tr '\n' ' ')" = "$want " ] || fail "RPDO$((m + 1)).ini: objects are not $want"
  t="$BIN/sys/TPDO$((m + 1)).ini"
  want="180${m}01 180${m}02 180${m}03 180${m}05"; for s in 0 1 2 3 4 5 6 7 8; do want+=" 1A0${m}0$s"; done
  [ "$(tail -n +2 "$t" 2>/dev/null | cut -d= -f2 | tr '\n' ' ')" = "$want " ] || fail "TPDO$((m + 1)).ini: objects are not $want"
done

# sys.ini: the language key the start-up reads.
grep -qx 'language=[01]' "$BIN/sys/sys.ini" 2>/dev/null || fail "sys/sys.ini: no language=0 or 1"

if [ "$problems" -ne 0 ]; then
  echo "$problems problem(s)"
  exit 1
fi
echo "data files OK"
