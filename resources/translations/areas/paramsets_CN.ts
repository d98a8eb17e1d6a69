<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>ReadSettingsWidget</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Fail Only</source>
        <translation>仅显示失败</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>索引</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>The file is too large!</source>
        <translation>文件太大！</translation>
    </message>
    <message>
        <source>The file holds no rows!</source>
        <translation>文件中没有任何行！</translation>
    </message>
    <message>
        <source>You should connect to driver first!</source>
        <translation>请先连接驱动器！</translation>
    </message>
    <message>
        <source>Stopped! Fail: %1, not read: %2</source>
        <translation>已停止！失败：%1，未读取：%2</translation>
    </message>
    <message>
        <source>The read was stopped: %1 of %2 rows have no value and are saved without one. Save anyway?</source>
        <translation>读取已停止：%2 行中有 %1 行没有值，将不带值保存。仍要保存吗？</translation>
    </message>
    <message>
        <source>Finished! Fail: %1</source>
        <translation>完成！失败：%1</translation>
    </message>
    <message>
        <source>Read From
 Driver</source>
        <translation>从驱动器
读取</translation>
    </message>
    <message>
        <source>Save to File</source>
        <translation>保存到文件</translation>
    </message>
    <message>
        <source>Driver Value</source>
        <translation>驱动器值</translation>
    </message>
    <message>
        <source>Select CDO File</source>
        <translation>选择CDO文件</translation>
    </message>
    <message>
        <source>cdo(*.cdo)</source>
        <translation>cdo(*.cdo)</translation>
    </message>
    <message>
        <source>The length of %1 in line %2 is not 8!</source>
        <translation>第%2行的 %1 长度不是8！</translation>
    </message>
    <message>
        <source>You should load cdo file first!</source>
        <translation>请先加载cdo文件！</translation>
    </message>
    <message>
        <source>Please read data first!</source>
        <translation>请先读取数据！</translation>
    </message>
    <message>
        <source>Save cdi File</source>
        <translation>保存cdi文件</translation>
    </message>
    <message>
        <source>The values of %1 hold a comma and will not read back as saved!</source>
        <translation>%1 的值含有逗号，读回时将与保存的不一致！</translation>
    </message>
</context>
<context>
    <name>WriteSettingsWidget</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Fail Only</source>
        <translation>仅显示失败</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>索引</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>The file is too large!</source>
        <translation>文件太大！</translation>
    </message>
    <message>
        <source>The file holds no rows!</source>
        <translation>文件中没有任何行！</translation>
    </message>
    <message>
        <source>You should connect to driver first!</source>
        <translation>请先连接驱动器！</translation>
    </message>
    <message>
        <source>Stopped! Fail: %1, not written: %2</source>
        <translation>已停止！失败：%1，未写入：%2</translation>
    </message>
    <message>
        <source>Finished! Fail: %1</source>
        <translation>完成！失败：%1</translation>
    </message>
    <message>
        <source>Write to
Driver</source>
        <translation>写入
驱动器</translation>
    </message>
    <message>
        <source>Save in
 EEPROM</source>
        <translation>保存到
EEPROM</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>重启</translation>
    </message>
    <message>
        <source>Source Value</source>
        <translation>源值</translation>
    </message>
    <message>
        <source>Check Value</source>
        <translation>校验值</translation>
    </message>
    <message>
        <source>Select CDI File</source>
        <translation>选择CDI文件</translation>
    </message>
    <message>
        <source>cdi(*.cdi)</source>
        <translation>cdi(*.cdi)</translation>
    </message>
    <message>
        <source>Line %1 does not hold a key, a value and a result!</source>
        <translation>第%1行不含键、值和结果三项！</translation>
    </message>
    <message>
        <source>You should load cdi file first!</source>
        <translation>请先加载cdi文件！</translation>
    </message>
    <message>
        <source>Writing to %1 failed!</source>
        <translation>写入%1失败！</translation>
    </message>
    <message>
        <source>Are you sure about saving parameters to EEPROM?</source>
        <translation>确定要将参数保存到EEPROM吗？</translation>
    </message>
    <message>
        <source>Are you sure about rebooting?</source>
        <translation>确定要重启驱动器吗？</translation>
    </message>
    <message>
        <source>Saving the parameters to EEPROM</source>
        <translation>保存参数到EEPROM</translation>
    </message>
    <message>
        <source>Rebooting</source>
        <translation>重启驱动器</translation>
    </message>
</context>
<context>
    <name>TransferSettingsWidget</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Write Settings to Driver</source>
        <translation>写入参数到驱动器</translation>
    </message>
    <message>
        <source>Read Settings from Driver</source>
        <translation>从驱动器读取参数</translation>
    </message>
</context>
<context>
    <name>InitSaveRebootWidget</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Save Control Parameters</source>
        <translation>保存控制参数</translation>
    </message>
    <message>
        <source>Save Motor Parameters</source>
        <translation>保存电机参数</translation>
    </message>
    <message>
        <source>Init Control Parameters</source>
        <translation>初始化控制参数</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>重启</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Please connect driver first!</source>
        <translation>请先连接驱动器！</translation>
    </message>
</context>
<context>
    <name>CommandReply</name>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>%1 was refused by the drive: %2</source>
        <translation>驱动器拒绝了%1：%2</translation>
    </message>
</context>
</TS>
