-- Staging tables of a dictionary build.
--
-- A dictionary is built by running, in one sqlite3 session:
--   schema.sql, the object rows (vorin.sql), optional patches (rx1y8.sql,
--   bench_5000.sql), finalize.sql.
-- The object rows go into the temporary table "od"; finalize.sql turns them
-- into the table "Sheet1" the program reads. Temporary tables are not saved.
--
-- Columns of "od", in the order the rows are written:
--   Index, SubIndex  four / two hex digits, upper case
--   Type             U8 U16 U32 I8 I16 I32 VS; gives DataType and Size (bit length,
--                    two hex digits; "08" for Visible String)
--   Attribute        RO, RW, ROM, RWM ("W" writable, "M" PDO-mappable)
--   ObjectNameCh     Chinese name, unique
--   ObjectName       English name, unique, no ","
--   Modbus           register address, or "N"
--   Formula          unit formulas, or "@name" of a formula in table "fx"
--   CommentCh        Chinese comment
--   Comment          English comment, plain ASCII
-- In Formula, CommentCh and Comment the two characters \n stand for a line feed.
--
-- Formula lines are "[key]expression". Line 0 names the default unit. "(N)" is
-- the raw value, "[IIIISSLL]" the value of another object (a formula input).

CREATE TEMP TABLE fx (
  "name" TEXT PRIMARY KEY,
  "text" TEXT NOT NULL CHECK ("text" LIKE '[%')
);

CREATE TEMP TABLE od (
  "Index"        TEXT NOT NULL CHECK (length("Index") = 4 AND "Index" NOT GLOB '*[^0-9A-F]*'),
  "SubIndex"     TEXT NOT NULL CHECK (length("SubIndex") = 2 AND "SubIndex" NOT GLOB '*[^0-9A-F]*'),
  "Type"         TEXT NOT NULL CHECK ("Type" IN ('U8', 'U16', 'U32', 'I8', 'I16', 'I32', 'VS')),
  "Attribute"    TEXT NOT NULL CHECK ("Attribute" IN ('RO', 'RW', 'ROM', 'RWM')),
  "ObjectNameCh" TEXT NOT NULL UNIQUE CHECK ("ObjectNameCh" <> ''),
  "ObjectName"   TEXT NOT NULL UNIQUE CHECK ("ObjectName" <> '' AND instr("ObjectName", ',') = 0),
  "Modbus"       TEXT NOT NULL CHECK ("Modbus" <> ''),
  "Formula"      TEXT NOT NULL,
  "CommentCh"    TEXT NOT NULL,
  "Comment"      TEXT NOT NULL,
  PRIMARY KEY ("Index", "SubIndex"),
  -- a Visible String is never writable (it has no expedited download command)
  CHECK ("Type" <> 'VS' OR ("Attribute" = 'RO' AND "Formula" IN ('@STR', '[String]')))
);

-- Named formulas, used as "@name" in the Formula column.
INSERT INTO fx VALUES
  -- plain value, shown in decimal
  ('@DEC', '[DEC]\n[HEX]'),
  -- bit words, masks, COB-IDs, mappings: shown in hex
  ('@HEX', '[HEX]\n[DEC]'),
  -- four-character commands such as "save" / "load"
  ('@ASCII', '[HEX]\n[ASCII]\n[DEC]'),
  -- Visible String
  ('@STR', '[String]'),
  -- position, raw unit inc; revolutions through the encoder resolution 641003h
  ('@POS', '[inc]\n[DEC rev](N)/[64100320]\n[rev DEC](N)*[64100320]\n[HEX]'),
  -- velocity, raw unit 0.1 rpm
  ('@VEL', '[DEC rpm](N)/10\n[rpm DEC](N)*10\n[DEC r/s](N)/600\n[r/s DEC](N)*600\n[HEX]'),
  -- acceleration, raw unit rps/s
  ('@ACC', '[rps/s]\n[DEC rpm/s](N)*60\n[rpm/s DEC](N)/60\n[DEC]'),
  -- phase current, raw unit 1/1000 of the drive peak current 651003h (0.01 A)
  ('@CUR', '[DEC A](N)*[65100310]/100000\n[A DEC](N)*100000/[65100310]\n[DEC Arms](N)*[65100310]/100000/sqrt(2)\n[Arms DEC](N)*sqrt(2)*100000/[65100310]\n[DEC]\n[HEX]'),
  -- current in 0.01 A
  ('@AMP', '[DEC A](N)/100\n[A DEC](N)*100\n[DEC]'),
  -- voltage in 0.1 V
  ('@VOLT', '[DEC V](N)/10\n[V DEC](N)*10\n[DEC]'),
  -- temperature in 0.1 degree
  ('@TEMP', '[DEC ℃](N)/10\n[℃ DEC](N)*10\n[DEC]'),
  -- torque and current ratios in 1/1000 of the rated value
  ('@PERMILLE', '[DEC %](N)/10\n[% DEC](N)*10\n[DEC]'),
  -- time in ms
  ('@MS', '[ms]\n[DEC s](N)/1000\n[s DEC](N)*1000\n[DEC]'),
  -- time in 0.1 ms
  ('@MS10', '[DEC ms](N)/10\n[ms DEC](N)*10\n[DEC]'),
  -- whole revolutions per minute
  ('@RPM', '[rpm]\n[DEC r/s](N)/60\n[r/s DEC](N)*60\n[DEC]'),
  -- plain value whose written unit comes first: default DEC, units DEC rpm
  ('@RPM_LIMIT', '[rpm DEC](N)*10\n[DEC rpm](N)/10\n[HEX]');
