-- Benchmark dictionary: the RX8 objects (vorin.sql) plus generated manufacturer
-- parameters from index 3100h on, 5,000 objects in all. Runs after vorin.sql,
-- before finalize.sql. Not shipped with the program.
--
-- Every generated index has subindex 00 (number of entries) and subindexes
-- 01-1F; the kind of a parameter (type, access, units) cycles through the
-- table below, with a Visible String now and then.

CREATE TEMP TABLE bench_kind (kind, type, attr, formula, cn, en);
INSERT INTO bench_kind VALUES
 (-1, 'U8',  'RO',  '@DEC',      '条目数', 'Entries'),
 ( 0, 'U16', 'RW',  '@DEC',      '数值',   'Value'),
 ( 1, 'I32', 'RWM', '@POS',      '位置',   'Position'),
 ( 2, 'I32', 'RW',  '@VEL',      '速度',   'Velocity'),
 ( 3, 'I16', 'ROM', '@CUR',      '电流',   'Current'),
 ( 4, 'I16', 'RO',  '@TEMP',     '温度',   'Temperature'),
 ( 5, 'U16', 'RW',  '@HEX',      '控制位', 'Control Bits'),
 ( 6, 'U32', 'RW',  '@ACC',      '加速度', 'Acceleration'),
 ( 7, 'U8',  'RW',  '@DEC',      '选项',   'Option'),
 ( 8, 'U16', 'RW',  '@MS',       '时间',   'Time'),
 ( 9, 'U32', 'RW',  '@ASCII',    '命令',   'Command'),
 (10, 'I8',  'RW',  '@PERMILLE', '比例',   'Ratio'),
 (11, 'U16', 'RO',  '@VOLT',     '电压',   'Voltage'),
 (12, 'VS',  'RO',  '@STR',      '文本',   'Text');

WITH RECURSIVE g(i) AS (
  SELECT 0
  UNION ALL
  SELECT i + 1 FROM g WHERE i + 1 < 5000 - (SELECT count(*) FROM od)
),
row(i, idx, sub, kind) AS (
  SELECT i, 12544 + i / 32, i % 32,            -- 12544 = 3100h
         CASE WHEN i % 32 = 0 THEN -1 WHEN i % 120 = 11 THEN 12 ELSE i % 12 END
  FROM g
)
INSERT INTO od
SELECT printf('%04X', idx), printf('%02X', sub), type, attr,
       CASE WHEN kind = -1 THEN printf('参数组%04X%s', idx, cn) ELSE printf('参数%04X.%02X%s', idx, sub, cn) END,
       CASE WHEN kind = -1 THEN printf('Param Group %04X %s', idx, en) ELSE printf('Param %04X.%02X %s', idx, sub, en) END,
       CASE WHEN i % 50 = 7 THEN printf('%d', 1000 + i) ELSE 'N' END,
       formula,
       printf('生成的%s参数。', cn),
       printf('Generated %s parameter.', lower(en))
FROM row JOIN bench_kind USING (kind);

DROP TABLE bench_kind;
