<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>ReadSettingsWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Open File</translation>
    </message>
    <message>
        <source>Fail Only</source>
        <translation>Fail Only</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>The file is too large!</source>
        <translation>The file is too large!</translation>
    </message>
    <message>
        <source>The file holds no rows!</source>
        <translation>The file holds no rows!</translation>
    </message>
    <message>
        <source>You should connect to driver first!</source>
        <translation>You should connect to driver first!</translation>
    </message>
    <message>
        <source>Stopped! Fail: %1, not read: %2</source>
        <translation>Stopped! Fail: %1, not read: %2</translation>
    </message>
    <message>
        <source>The read was stopped: %1 of %2 rows have no value and are saved without one. Save anyway?</source>
        <translation>The read was stopped: %1 of %2 rows have no value and are saved without one. Save anyway?</translation>
    </message>
    <message>
        <source>Finished! Fail: %1</source>
        <translation>Finished! Fail: %1</translation>
    </message>
    <message>
        <source>Read From
 Driver</source>
        <translation>Read From
 Driver</translation>
    </message>
    <message>
        <source>Save to File</source>
        <translation>Save to File</translation>
    </message>
    <message>
        <source>Driver Value</source>
        <translation>Driver Value</translation>
    </message>
    <message>
        <source>Select CDO File</source>
        <translation>Select CDO File</translation>
    </message>
    <message>
        <source>cdo(*.cdo)</source>
        <translation>cdo(*.cdo)</translation>
    </message>
    <message>
        <source>The length of %1 in line %2 is not 8!</source>
        <translation>The length of %1 in line %2 is not 8!</translation>
    </message>
    <message>
        <source>You should load cdo file first!</source>
        <translation>You should load cdo file first!</translation>
    </message>
    <message>
        <source>Please read data first!</source>
        <translation>Please read data first!</translation>
    </message>
    <message>
        <source>Save cdi File</source>
        <translation>Save cdi File</translation>
    </message>
    <message>
        <source>The values of %1 hold a comma and will not read back as saved!</source>
        <translation>The values of %1 hold a comma and will not read back as saved!</translation>
    </message>
</context>
<context>
    <name>WriteSettingsWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Open File</translation>
    </message>
    <message>
        <source>Fail Only</source>
        <translation>Fail Only</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>The file is too large!</source>
        <translation>The file is too large!</translation>
    </message>
    <message>
        <source>The file holds no rows!</source>
        <translation>The file holds no rows!</translation>
    </message>
    <message>
        <source>You should connect to driver first!</source>
        <translation>You should connect to driver first!</translation>
    </message>
    <message>
        <source>Stopped! Fail: %1, not written: %2</source>
        <translation>Stopped! Fail: %1, not written: %2</translation>
    </message>
    <message>
        <source>Finished! Fail: %1</source>
        <translation>Finished! Fail: %1</translation>
    </message>
    <message>
        <source>Write to
Driver</source>
        <translation>Write to
Driver</translation>
    </message>
    <message>
        <source>Save in
 EEPROM</source>
        <translation>Save in
 EEPROM</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>Reboot</translation>
    </message>
    <message>
        <source>Source Value</source>
        <translation>Source Value</translation>
    </message>
    <message>
        <source>Check Value</source>
        <translation>Check Value</translation>
    </message>
    <message>
        <source>Select CDI File</source>
        <translation>Select CDI File</translation>
    </message>
    <message>
        <source>cdi(*.cdi)</source>
        <translation>cdi(*.cdi)</translation>
    </message>
    <message>
        <source>Line %1 does not hold a key, a value and a result!</source>
        <translation>Line %1 does not hold a key, a value and a result!</translation>
    </message>
    <message>
        <source>You should load cdi file first!</source>
        <translation>You should load cdi file first!</translation>
    </message>
    <message>
        <source>Writing to %1 failed!</source>
        <translation>Writing to %1 failed!</translation>
    </message>
    <message>
        <source>Are you sure about saving parameters to EEPROM?</source>
        <translation>Are you sure about saving parameters to EEPROM?</translation>
    </message>
    <message>
        <source>Are you sure about rebooting?</source>
        <translation>Are you sure about rebooting?</translation>
    </message>
    <message>
        <source>Saving the parameters to EEPROM</source>
        <translation>Saving the parameters to EEPROM</translation>
    </message>
    <message>
        <source>Rebooting</source>
        <translation>Rebooting</translation>
    </message>
</context>
<context>
    <name>TransferSettingsWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Write Settings to Driver</source>
        <translation>Write Settings to Driver</translation>
    </message>
    <message>
        <source>Read Settings from Driver</source>
        <translation>Read Settings from Driver</translation>
    </message>
</context>
<context>
    <name>InitSaveRebootWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Save Control Parameters</source>
        <translation>Save Control Parameters</translation>
    </message>
    <message>
        <source>Save Motor Parameters</source>
        <translation>Save Motor Parameters</translation>
    </message>
    <message>
        <source>Init Control Parameters</source>
        <translation>Init Control Parameters</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>Reboot</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Please connect driver first!</source>
        <translation>Please connect driver first!</translation>
    </message>
</context>
<context>
    <name>CommandReply</name>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>%1 was refused by the drive: %2</source>
        <translation>%1 was refused by the drive: %2</translation>
    </message>
</context>
</TS>
