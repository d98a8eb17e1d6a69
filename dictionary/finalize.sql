-- Turns the staging rows of "od" into the table "Sheet1" the program reads.
-- Every column is TEXT (an INTEGER column would read SubIndex "00" as "0").
-- Rows are stored ordered by index and subindex: that order is the program's
-- row order.

UPDATE od SET "Formula" = (SELECT "text" FROM fx WHERE fx."name" = od."Formula")
  WHERE "Formula" LIKE '@%';

CREATE TABLE "Sheet1" (
  "Index" TEXT, "SubIndex" TEXT, "DataType" TEXT, "Attribute" TEXT, "Size" TEXT,
  "ObjectNameCh" TEXT, "CommentCh" TEXT, "ObjectName" TEXT, "Comment" TEXT,
  "Modbus" TEXT, "Formula" TEXT
);

INSERT INTO "Sheet1"
SELECT "Index", "SubIndex",
       CASE "Type"
         WHEN 'U8'  THEN 'Unsigned8'  WHEN 'U16' THEN 'Unsigned16' WHEN 'U32' THEN 'Unsigned32'
         WHEN 'I8'  THEN 'Integer8'   WHEN 'I16' THEN 'Integer16'  WHEN 'I32' THEN 'Integer32'
         WHEN 'VS'  THEN 'Visible String'
       END,
       "Attribute",
       CASE "Type"
         WHEN 'U8' THEN '08' WHEN 'I8' THEN '08' WHEN 'VS' THEN '08'
         WHEN 'U16' THEN '10' WHEN 'I16' THEN '10'
         ELSE '20'
       END,
       "ObjectNameCh",
       replace("CommentCh", '\n', char(10)),
       "ObjectName",
       replace("Comment", '\n', char(10)),
       "Modbus",
       replace("Formula", '\n', char(10))
FROM od
ORDER BY "Index", "SubIndex";
