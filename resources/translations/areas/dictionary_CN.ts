<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>ChangeDatWidget</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Current Dat:  </source>
        <translation>当前字典文件：  </translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-weight:600;&quot;&gt;Note:&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Click &amp;quot;OK&amp;quot; to switch the dat file. After switching, the program&lt;/p&gt;&lt;p&gt;will not automatically switch the dat file based on the software&lt;/p&gt;&lt;p&gt;version during this session. &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-weight:600;&quot;&gt;注意：&lt;/span&gt;&lt;/p&gt;&lt;p&gt;点击“确定”切换字典文件。切换后，在本次运行期间，&lt;/p&gt;&lt;p&gt;程序将不再根据驱动器的软件版本自动切换字典文件。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Select File</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>Dat3 File(*.dat3)</source>
        <translation>Dat3 文件(*.dat3)</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>The selected file does not exist.</source>
        <translation>所选文件不存在。</translation>
    </message>
    <message>
        <source>The selected file is not a valid dictionary file.</source>
        <translation>所选文件不是有效的字典文件。</translation>
    </message>
</context>
<context>
    <name>DictionaryWidget</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>索引</translation>
    </message>
    <message>
        <source>Sub.</source>
        <translation>子索引</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Data Type</source>
        <translation>数据类型</translation>
    </message>
    <message>
        <source>Attribute</source>
        <translation>属性</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>数值</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>Help: </source>
        <translation>帮助：</translation>
    </message>
    <message>
        <source>ModBus: </source>
        <translation>ModBus：</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Can&apos;t add a String!</source>
        <translation>不能添加字符串对象！</translation>
    </message>
</context>
</TS>
