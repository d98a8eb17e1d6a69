<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>ScopeWidget</name>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>You should connect driver first!</source>
        <translation>You should connect driver first!</translation>
    </message>
    <message>
        <source>You should select at least one channel</source>
        <translation>You should select at least one channel</translation>
    </message>
    <message>
        <source>%1 in channels CH%2</source>
        <translation>%1 in channels CH%2</translation>
    </message>
    <message>
        <source>Duplicate channels detected: %1.</source>
        <translation>Duplicate channels detected: %1.</translation>
    </message>
    <message>
        <source>The drive refused to start the recording: %1</source>
        <translation>The drive refused to start the recording: %1</translation>
    </message>
    <message>
        <source>The drive refused to upload the recording: %1</source>
        <translation>The drive refused to upload the recording: %1</translation>
    </message>
    <message>
        <source>The upload of the recording was cut: %1 of %2 rows received.</source>
        <translation>The upload of the recording was cut: %1 of %2 rows received.</translation>
    </message>
    <message>
        <source>The upload of the recording was cut after %1 rows.</source>
        <translation>The upload of the recording was cut after %1 rows.</translation>
    </message>
    <message>
        <source>The upload of the recording was stopped: %1 of %2 rows received.</source>
        <translation>The upload of the recording was stopped: %1 of %2 rows received.</translation>
    </message>
    <message>
        <source>The upload of the recording was stopped after %1 rows.</source>
        <translation>The upload of the recording was stopped after %1 rows.</translation>
    </message>
    <message>
        <source>The trigger source has not been read from the drive yet: nothing was written.</source>
        <translation>The trigger source has not been read from the drive yet: nothing was written.</translation>
    </message>
    <message>
        <source>The upload of the recording failed: %1 of %2 rows received.</source>
        <translation>The upload of the recording failed: %1 of %2 rows received.</translation>
    </message>
    <message>
        <source>The upload of the recording failed after %1 rows.</source>
        <translation>The upload of the recording failed after %1 rows.</translation>
    </message>
    <message>
        <source>CH%1 and CH%2</source>
        <translation>CH%1 and CH%2</translation>
    </message>
    <message>
        <source>%1 cannot both record a 32-bit object: the drive records one 32-bit object for CH1 and CH2 and one for CH3 and CH4.</source>
        <translation>%1 cannot both record a 32-bit object: the drive records one 32-bit object for CH1 and CH2 and one for CH3 and CH4.</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>Please enter a whole number from %1 to %2.</source>
        <translation>Please enter a whole number from %1 to %2.</translation>
    </message>
    <message>
        <source>Please input a Hex Value, and the value cannot greater than FFFFFFFF!</source>
        <translation>Please input a Hex Value, and the value cannot greater than FFFFFFFF!</translation>
    </message>
    <message>
        <source>The drive sent a segment out of place.</source>
        <translation>The drive sent a segment out of place.</translation>
    </message>
    <message>
        <source>The drive sent more bytes than the recording holds.</source>
        <translation>The drive sent more bytes than the recording holds.</translation>
    </message>
    <message>
        <source>The drive announced more bytes than it sent.</source>
        <translation>The drive announced more bytes than it sent.</translation>
    </message>
    <message>
        <source>The drive announced more bytes than the recording holds.</source>
        <translation>The drive announced more bytes than the recording holds.</translation>
    </message>
    <message>
        <source>The drive sent nothing that moved the upload on for %1 s.</source>
        <translation>The drive sent nothing that moved the upload on for %1 s.</translation>
    </message>
    <message>
        <source>The drive&apos;s recording holds other rows than its sample count says.</source>
        <translation>The drive&apos;s recording holds other rows than its sample count says.</translation>
    </message>
    <message>
        <source>%1 samples</source>
        <translation>%1 samples</translation>
    </message>
</context>
</TS>
