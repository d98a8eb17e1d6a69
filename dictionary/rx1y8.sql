-- Differences of the RX1Y8 model to the RX8 dictionary (vorin.sql): source of vorin_RX1Y8.dat3.
-- Runs after vorin.sql, before finalize.sql.

-- Velocities in whole rpm instead of 0.1 rpm.
UPDATE od SET "Formula" = '@RPM',
              "CommentCh" = '电机实际速度，单位 rpm。',
              "Comment" = 'Actual motor speed in rpm.'
  WHERE "Index" = '606C' AND "SubIndex" = '00';
UPDATE od SET "Formula" = '@RPM'
  WHERE ("Index", "SubIndex") IN (VALUES ('606B','00'), ('60FF','00'), ('6081','00'), ('607F','00'));

-- The temperature is measured on the heat sink.
UPDATE od SET "ObjectNameCh" = '散热器温度', "ObjectName" = 'Heatsink Temperature',
              "CommentCh" = '功率模块散热器的温度。', "Comment" = 'Temperature of the power module heat sink.'
  WHERE "Index" = '6510' AND "SubIndex" = '05';

-- The RX1Y8 has a controlled fan.
INSERT INTO od VALUES
('2F90','00','U8','RW','风扇控制','Fan Control','N','@DEC',
 '0 自动，1 常开，2 关闭。',
 '0 automatic, 1 always on, 2 off.');
